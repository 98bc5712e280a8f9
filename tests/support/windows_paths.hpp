// Paths of the Windows tests between std::filesystem's wide form and the program's UTF-8, and the
// environment they are run with.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/text.hpp"

namespace vantrel::testing {

inline std::string utf8(const std::filesystem::path& p) {
  const std::wstring w = p.wstring();
  return utf16_to_utf8(std::u16string(w.begin(), w.end()));
}

inline std::filesystem::path wide_path(const std::string& utf8_path) {
  const std::u16string w = utf8_to_utf16(utf8_path);
  return std::filesystem::path(std::wstring(w.begin(), w.end()));
}

/// An environment variable's value in UTF-8; "" when it is not set.
inline std::string env(const wchar_t* name) {
  wchar_t value[32767];
  const DWORD n = ::GetEnvironmentVariableW(name, value, 32767);
  return n ? utf16_to_utf8(std::u16string(value, value + n)) : std::string();
}

}  // namespace vantrel::testing
