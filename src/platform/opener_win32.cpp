#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/opener.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

namespace vantrel {

DetachResult open_in_file_manager(std::string_view folder) {
  const std::wstring wide = widen(folder);
  const auto rc = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc > 32) return {.started = true, .error = {}};
  return {
      .started = false,
      .error = "ShellExecuteW failed (code " + std::to_string(static_cast<long long>(rc)) + ")"};
}

}  // namespace vantrel
