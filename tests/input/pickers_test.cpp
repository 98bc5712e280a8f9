// The browse buttons and the folder opener without a window: what the dialogs ask, and what their
// answers change.
#include "input/pickers.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/opener.hpp"
#include "support/picker_cases.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {

// The media filters name exactly the extensions the drops sort by, in the order the dialogs show;
// every file comes next.
TEST(Pickers, TheFileDialogsFilterByTheMediaExtensionsThenEveryFile) {
  const FileDialog audio = audio_dialog(), video = video_dialog();
  EXPECT_EQ(audio.title, "选择音频文件");
  EXPECT_EQ(video.title, "选择视频文件");
  EXPECT_EQ(outdir_dialog_title, "选择输出目录");
  ASSERT_EQ(audio.filters.size(), 2u);
  ASSERT_EQ(video.filters.size(), 2u);
  EXPECT_EQ(audio.filters[0].label, "音频");
  EXPECT_EQ(audio.filters[0].patterns,
            (std::vector<std::string>{"*.aac", "*.m4a", "*.mp3", "*.wav", "*.flac", "*.ogg",
                                      "*.opus", "*.wma", "*.ac3"}));
  EXPECT_EQ(video.filters[0].label, "视频");
  EXPECT_EQ(
      video.filters[0].patterns,
      (std::vector<std::string>{"*.mp4", "*.mkv", "*.mov", "*.webm", "*.m4v", "*.avi", "*.ts"}));
  for (const FileDialog& d : {audio, video}) {
    EXPECT_EQ(d.filters[1].label, "所有文件");
    EXPECT_EQ(d.filters[1].patterns, std::vector<std::string>{"*.*"});
  }
}

TEST(Pickers, AChosenPathFillsItsFieldAsItIsAndOnlyAFolderIsRemembered) {
  for (const testing::ChosenCase& c : testing::chosen_cases()) {
    if (c.answer.empty()) continue;
    EXPECT_EQ(chosen(c.picker, c.answer), c.changes) << c.answer;
  }
}

TEST(Pickers, ACancelledDialogChangesNothing) {
  for (const testing::ChosenCase& c : testing::chosen_cases()) {
    if (!c.answer.empty()) continue;
    EXPECT_EQ(c.changes, FieldChanges{});
    EXPECT_EQ(chosen(c.picker, c.answer), FieldChanges{});
  }
}

TEST(OpenOutdir, AnEmptyOrMissingFolderIsReportedAndNothingStarts) {
  const testing::ScratchDir dir;
  std::ofstream(dir / "a file") << "x";
  for (const testing::OpenCase& c :
       testing::open_outdir_failures(dir.at("a file"), dir.at("nowhere")))
    EXPECT_EQ(open_outdir(c.field), c.notice) << c.field;
}

// The folder opener of each system, the system as a value.
TEST(OpenOutdir, MacOsOpensWithOpenAndOtherSystemsWithXdgOpen) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(opener_command("/Users/张三/视频 输出", Desktop::macos),
            (Args{"open", "/Users/张三/视频 输出"}));
  EXPECT_EQ(opener_command("/home/u/out", Desktop::other), (Args{"xdg-open", "/home/u/out"}));
  // A folder that begins with "-" reaches the opener as a folder, never as an option.
  EXPECT_EQ(opener_command("-out", Desktop::macos), (Args{"open", "./-out"}));
  EXPECT_EQ(opener_command("-out", Desktop::other), (Args{"xdg-open", "./-out"}));
}

}  // namespace
}  // namespace vantrel
