// The drop-list parser never crashes or hangs; a list it reads is made of what the list form of
// its items reads back as, and a string that is no list is the one item.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/drop_list.hpp"
#include "tk/lists.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = vantrel::parse_dnd_list(text);
  if (const auto elements = tk::split_list(text)) {
    if (items.size() != elements->size()) std::abort();
    const auto again = tk::split_list(tk::list_form(*elements));
    if (!again || *again != *elements) std::abort();
  } else if (items.size() != 1) {
    std::abort();
  }
  return 0;
}
