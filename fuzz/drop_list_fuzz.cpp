// The drop-list parser never crashes or hangs, and after a successful split no item holds a brace.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/drop_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = vantrel::parse_drop_list(text);
  std::string quoted(text);
  for (char& c : quoted)
    if (c == '{' || c == '}') c = '"';
  if (const auto words = vantrel::split_shell_words(quoted)) {
    if (items.size() != words->size()) std::abort();
    for (const std::string& item : items)
      if (item.find_first_of("{}") != std::string::npos) std::abort();
  } else if (items.size() != 1) {
    std::abort();
  }
  return 0;
}
