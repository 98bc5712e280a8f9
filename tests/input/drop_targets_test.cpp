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
  // The Windows program is one file and reads no lib folder beside it: no hint sends anyone to
  // put tkdnd there (its drops are the system's, see the Windows tests).
  for (const Desktop d : {Desktop::windows, Desktop::macos, Desktop::other})
    EXPECT_EQ(dnd_install_hint(d).find("lib"), std::string::npos) << dnd_install_hint(d);
}

}  // namespace
}  // namespace vantrel
