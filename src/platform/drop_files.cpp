#include "platform/drop_files.hpp"

#include <cstdint>

#include "platform/text.hpp"

namespace vantrel {

std::optional<DropFilesList> read_drop_files(
    std::string_view block, const std::function<std::string(std::string)>& ansi_to_text) {
  // DROPFILES: the offset of the names, the point (two LONGs), and two BOOLs, each little-endian.
  constexpr std::size_t header = 20;
  if (block.size() < header) return std::nullopt;
  const auto field = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[at + i])) << (8 * i);
    return v;
  };
  const std::uint32_t offset = field(0);
  if (offset < header || offset > block.size()) return std::nullopt;
  DropFilesList list;
  list.x = static_cast<std::int32_t>(field(4));
  list.y = static_cast<std::int32_t>(field(8));
  list.non_client = field(12) != 0;
  const bool wide = field(16) != 0;
  const std::string_view names = block.substr(offset);
  const std::size_t unit = wide ? 2 : 1;
  const std::size_t units = names.size() / unit;
  const auto at = [&](std::size_t i) {
    return wide ? static_cast<char16_t>(static_cast<unsigned char>(names[2 * i]) |
                                        (static_cast<unsigned char>(names[2 * i + 1]) << 8))
                : static_cast<char16_t>(static_cast<unsigned char>(names[i]));
  };
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < units && at(end) != 0) ++end;
    // A name, or the list itself, that the block ends inside of.
    if (end == units) return std::nullopt;
    if (end == start) return list;
    if (wide) {
      std::u16string name;
      for (std::size_t i = start; i < end; ++i) name += at(i);
      list.paths.push_back(utf16_to_utf8(name));
    } else {
      list.paths.push_back(ansi_to_text(std::string(names.substr(start, end - start))));
    }
    start = end + 1;
  }
}

}  // namespace vantrel
