// UTF-8 to the wide strings of Windows calls; used inside platform/ only.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace vantrel {

inline std::wstring widen(std::string_view utf8) {
  const std::u16string w = utf8_to_utf16(utf8);
  return std::wstring(w.begin(), w.end());
}

inline std::string narrow(std::wstring_view wide) {
  return utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace vantrel
