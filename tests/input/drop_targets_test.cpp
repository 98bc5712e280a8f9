// What each drop decides, without a window: the items and the fields before in, what changes out.
#include "input/drop_targets.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/drop_cases.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// `fields` with `changes` given to them.
FieldTexts changed(FieldTexts fields, const FieldChanges& changes) {
  if (changes.audio) fields.audio = *changes.audio;
  if (changes.video) fields.video = *changes.video;
  if (changes.outdir) fields.outdir = *changes.outdir;
  return fields;
}

// The drop cases on the window itself, or on the fields: the fields afterwards and what is
// remembered.
void expect_drop_cases(bool on_the_window) {
  const testing::ScratchDir dir;
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "songs.mp3");  // a folder, whatever its name says
  for (const testing::DropCase& c : testing::drop_cases(dir.at("out"), dir.at("songs.mp3"))) {
    if ((c.target == DropKind::any) != on_the_window) continue;
    const FieldChanges changes = drop_on(c.target, c.items, c.before);
    const FieldTexts after = changed(c.before, changes);
    EXPECT_EQ(after.audio, c.after.audio) << c.what;
    EXPECT_EQ(after.video, c.after.video) << c.what;
    EXPECT_EQ(after.outdir, c.after.outdir) << c.what;
    EXPECT_EQ(changes.remember.value_or(""), c.remembered) << c.what;
  }
}

TEST(DropHandlers, TheWindowSortsByKindThenFillsEmptyFieldsByPosition) {
  expect_drop_cases(true);
}

TEST(DropHandlers, EachFieldTakesItsOwnDropAndReplacesItsText) {
  expect_drop_cases(false);
}

TEST(DropSetUp, TheInstallHintNamesEachSystemsWay) {
  EXPECT_EQ(dnd_install_hint(Desktop::other),
            "就绪。（如需拖放，请安装 tkdnd：sudo apt install tkdnd）");
  EXPECT_EQ(dnd_install_hint(Desktop::macos),
            "就绪。（如需拖放，请安装 tkdnd：sudo port install tkdnd）");
  // Windows takes its drops from the system and never asks for tkdnd: nothing to install, no lib
  // folder beside the one-file program to put it in.
  EXPECT_EQ(dnd_install_hint(Desktop::windows), "就绪。（拖放不可用：系统不提供文件拖放）");
  for (const Desktop d : {Desktop::windows, Desktop::macos, Desktop::other})
    EXPECT_EQ(dnd_install_hint(d).find("lib"), std::string::npos) << dnd_install_hint(d);
}

// One text for drops that cannot be set up, whoever refused: the first line of the message,
// trimmed, between full-width brackets, and for the system's refusal its own text and the number.
TEST(DropSetUp, ARefusalSaysWhyInOneText) {
  const std::pair<std::string, std::string> cases[] = {
      {"cannot register .", "就绪。（拖放不可用：cannot register .）"},
      {"  \u3000cannot bind .entry \t\n    while executing\n\"bind ...\"",
       "就绪。（拖放不可用：cannot bind .entry）"},
      {"", "就绪。（拖放不可用：）"},
  };
  for (const auto& [message, status] : cases) EXPECT_EQ(drops_unavailable(message), status);
  EXPECT_EQ(system_refusal({"WinError", 1400, "无效的窗口句柄。\r\n"}),
            "无效的窗口句柄。错误代码 1400");
  EXPECT_EQ(system_refusal({"WinError", 5, "Access is denied.\r\n"}),
            "Access is denied. 错误代码 5");
  // A message of two lines keeps its number: the lines are joined before it is added.
  const std::pair<std::string, std::string> two_lines[] = {
      {"窗口无法接受拖放。\r\n请重试。\r\n",
       "就绪。（拖放不可用：窗口无法接受拖放。 请重试。错误代码 317）"},
      {"The window refused.\r\n  Try again.\r\n",
       "就绪。（拖放不可用：The window refused. Try again. 错误代码 317）"},
      {"\n\nOnly the second.\r", "就绪。（拖放不可用：Only the second. 错误代码 317）"},
  };
  for (const auto& [message, status] : two_lines)
    EXPECT_EQ(drops_unavailable(system_refusal({"WinError", 317, message})), status);
  // A window that would not take drops without the system reporting an error says just that.
  EXPECT_EQ(drops_unavailable(watch_refusal({})), "就绪。（拖放不可用：窗口不接受文件拖放）");
  EXPECT_EQ(watch_refusal({SystemError{"WinError", 5, "拒绝访问。"}}), "拒绝访问。错误代码 5");
  const std::string status = drops_unavailable(system_refusal({"WinError", 5, "拒绝访问。"}));
  EXPECT_EQ(status, "就绪。（拖放不可用：拒绝访问。错误代码 5）");
  EXPECT_EQ(status.find_first_of("()"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
