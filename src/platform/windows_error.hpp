// Windows error codes with the system's own text; used inside platform/ only.
#pragma once

#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

namespace vantrel {

/// A Windows error code (GetLastError) with the system's message for it.
inline SystemError windows_error(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (n && text) message = narrow(std::wstring_view(text, n));
  if (text) ::LocalFree(text);
  return {
      .scheme = "WinError", .code = static_cast<long>(code), .message = trim_white_space(message)};
}

}  // namespace vantrel
