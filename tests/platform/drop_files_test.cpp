// Lists of dropped files in Windows' own form, which another program writes.
#include "platform/drop_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/file_drops.hpp"

namespace vantrel {
namespace {

using Items = std::vector<std::string>;
using namespace std::string_literals;

// A DROPFILES block as another program writes it: the header (the names' offset, the point, the
// two flags), then the names, UTF-16 or ANSI as the header says.
std::string drop_files_block(std::uint32_t offset, bool wide, std::u16string names,
                             std::uint32_t x = 40, std::uint32_t y = 8) {
  std::string block;
  for (const std::uint32_t v : {offset, x, y, 0u, wide ? 1u : 0u})
    for (int i = 0; i < 4; ++i) block += static_cast<char>((v >> (8 * i)) & 0xff);
  block.resize(std::max<std::size_t>(block.size(), offset), '\xee');
  for (const char16_t c : names) {
    block += static_cast<char>(c & 0xff);
    if (wide) block += static_cast<char>(c >> 8);
  }
  return block;
}

// A list is read only when it is whole, and never beyond its block.
TEST(DropFiles, AreReadOnlyFromAWholeList) {
  const auto ansi = [](std::string bytes) { return "ansi:" + bytes; };
  const struct {
    const char* what;
    std::string block;
    std::optional<Items> paths;
  } cases[] = {
      {"two wide names", drop_files_block(20, true, u"C:\\音频 1.m4a\0D:\\v.mp4\0\0"s),
       Items{"C:\\音频 1.m4a", "D:\\v.mp4"}},
      {"names after a gap", drop_files_block(28, true, u"C:\\a\0\0"s), Items{"C:\\a"}},
      {"ANSI names", drop_files_block(20, false, u"C:\\a b\0C:\\c\0\0"s),
       Items{"ansi:C:\\a b", "ansi:C:\\c"}},
      {"an empty list", drop_files_block(20, true, u"\0"s), Items{}},
      {"no second NUL", drop_files_block(20, true, u"C:\\a\0"s), std::nullopt},
      {"unterminated", drop_files_block(20, true, u"C:\\a"s), std::nullopt},
      {"no names at all", drop_files_block(20, true, u""s), std::nullopt},
      {"the last unit cut in half", drop_files_block(20, true, u"C:\\a\0\0"s).substr(0, 31),
       std::nullopt},
      {"an offset inside the header", drop_files_block(8, true, u"C:\\a\0\0"s), std::nullopt},
      {"an offset beyond the block", drop_files_block(20, true, u"\0\0"s).replace(0, 1, "\x40"),
       std::nullopt},
      {"a huge offset", drop_files_block(20, true, u"\0\0"s).replace(3, 1, "\xff"), std::nullopt},
      {"a header cut short", drop_files_block(20, true, u"\0\0"s).substr(0, 19), std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<DropFilesList> list = read_drop_files(c.block, ansi);
    ASSERT_EQ(list.has_value(), c.paths.has_value()) << c.what;
    if (list) {
      EXPECT_EQ(list->paths, *c.paths) << c.what;
    }
  }
  const std::optional<DropFilesList> list =
      read_drop_files(drop_files_block(20, true, u"C:\\a\0\0"s, 0xfffffffb, 300), ansi);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->x, -5);
  EXPECT_EQ(list->y, 300);
}

// A program that runs above the shell (run as administrator, Explorer not) takes the simple drops
// alone; one at the shell's level or below, and one of whose levels the system says nothing, is
// an OLE drop target as well.
TEST(DropFiles, AProgramAboveTheShellRegistersNoOleTarget) {
  constexpr unsigned long low = 0x1000, medium = 0x2000, high = 0x3000, system = 0x4000;
  const struct {
    std::optional<unsigned long> program, shell;
    bool registers;
  } cases[] = {
      {high, medium, false},      {system, medium, false},      {medium, low, false},
      {medium, medium, true},     {high, high, true},           {low, medium, true},
      {high, std::nullopt, true}, {std::nullopt, medium, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(registers_ole_drop_target(c.program, c.shell), c.registers)
        << c.program.value_or(0) << " under a shell at " << c.shell.value_or(0);
}

}  // namespace
}  // namespace vantrel
