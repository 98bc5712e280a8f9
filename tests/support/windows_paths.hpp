// Paths of the Windows tests between std::filesystem's wide form and the program's UTF-8.
#pragma once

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

}  // namespace vantrel::testing
