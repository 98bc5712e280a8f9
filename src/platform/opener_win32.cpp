#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/opener.hpp"
#include "platform/wide.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {

Expected<void, OpenFailure> open_in_file_manager(std::string_view folder) {
  const std::wstring wide = widen(folder);
  // No verb: the shell carries out the folder's default action. Its own error dialogs are off;
  // the program reports a failure itself, with the system's error.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = nullptr;
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (::ShellExecuteExW(&info)) return {};
  return Unexpected(OpenFailure{"", windows_error(::GetLastError())});
}

}  // namespace vantrel
