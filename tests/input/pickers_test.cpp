// The browse buttons and the folder opener without a window.
#include "input/pickers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/opener.hpp"
#include "support/recording_view.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using testing::RecordingView;

// The media filters name exactly the extensions the drops sort by, in the order the dialogs show;
// every file comes next.
TEST(Pickers, TheFileDialogsFilterByTheMediaExtensionsThenEveryFile) {
  const FileDialog audio = audio_dialog(), video = video_dialog();
  EXPECT_EQ(audio.title, "选择音频文件");
  EXPECT_EQ(video.title, "选择视频文件");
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

// The three browse buttons, one after the other.
void pick_each(RecordingView& view) {
  pick_audio(view);
  pick_video(view);
  pick_outdir(view);
}

TEST(Pickers, AChosenPathFillsItsFieldAsItIsAndOnlyAFolderIsRemembered) {
  RecordingView view;
  view.answers = {"/m/音频 1.M4A", "/m/clip.weird", "/srv/输出"};
  pick_each(view);
  EXPECT_EQ(view.audio, "/m/音频 1.M4A");
  EXPECT_EQ(view.video, "/m/clip.weird");
  EXPECT_EQ(view.outdir, "/srv/输出");
  EXPECT_EQ(view.events, (std::vector<std::string>{"dialog: 选择音频文件", "dialog: 选择视频文件",
                                                   "dialog: 选择输出目录", "saved: /srv/输出"}));
}

TEST(Pickers, ACancelledDialogChangesNothing) {
  RecordingView view;
  view.audio = "a", view.video = "v", view.outdir = "o";
  pick_each(view);
  EXPECT_EQ(view.audio, "a");
  EXPECT_EQ(view.video, "v");
  EXPECT_EQ(view.outdir, "o");
  // The three dialogs, nothing saved.
  EXPECT_EQ(view.events, (std::vector<std::string>{"dialog: 选择音频文件", "dialog: 选择视频文件",
                                                   "dialog: 选择输出目录"}));
}

TEST(OpenOutdir, AnEmptyOrMissingFolderIsReportedAndNothingStarts) {
  const testing::ScratchDir dir;
  const fs::path file = dir / "a file";
  std::ofstream(file) << "x";
  struct Case {
    std::string outdir, box;
  };
  const Case cases[] = {
      {"", "warning box 提示: 尚未选择输出目录。"},
      {" \"\" ", "warning box 提示: 尚未选择输出目录。"},
      {file.string(), "error box 错误: 输出目录不存在或不可访问。"},
      {(file / "gone").string(), "error box 错误: 输出目录不存在或不可访问。"},
  };
  for (const Case& c : cases) {
    RecordingView view;
    view.outdir = c.outdir;
    EXPECT_FALSE(open_outdir(view)) << c.outdir;
    EXPECT_EQ(view.events, std::vector<std::string>{c.box + " (就绪。, on)"}) << c.outdir;
  }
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
