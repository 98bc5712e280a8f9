// The merge action without a window: what it shows, in which order, for each way a merge ends.
// The tool is the test child standing in for FFmpeg, found along PATH.
#include "merge/merge_now.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "merge/merge.hpp"
#include "platform/path_rules.hpp"
#include "support/merge_cases.hpp"
#include "support/recording_view.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using testing::RecordingView;

class MergeNow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"bin", "program", "out", "empty"}) fs::create_directories(dir_ / d);
    fs::copy_file(TEST_CHILD, dir_ / "bin" / ffmpeg_name(host_os));
    std::ofstream(dir_ / "a.m4a") << "a";
    std::ofstream(dir_ / "fails.m4a") << "a";
    std::ofstream(dir_ / "v.mp4") << "v";
    path_.set((dir_ / "bin").string());
    view_.audio = (dir_ / "a.m4a").string();
    view_.video = " \"" + (dir_ / "v.mp4").string() + "\" ";  // trimmed before use
    view_.outdir = (dir_ / "out").string();
  }
  void merge() { merge_now(view_, (dir_ / "program").string(), timestamp); }
  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
  testing::ScopedEnv path_{"PATH", ""};
  RecordingView view_;
};

TEST_F(MergeNow, AFailedCheckShowsItsBoxAndChangesNothingElse) {
  for (const testing::CheckCase& c :
       testing::failed_check_cases((dir_ / "a.m4a").string(), (dir_ / "v.mp4").string(),
                                   (dir_ / "out").string(), (dir_ / "nowhere").string())) {
    RecordingView view;
    view.audio = c.audio, view.video = c.video, view.outdir = c.folder;
    merge_now(view, (dir_ / "program").string(), timestamp);
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"error box 错误: " + c.message + " (就绪。, on)"}))
        << c.audio << " | " << c.video << " | " << c.folder;
    EXPECT_EQ(view.audio, c.audio);
    EXPECT_EQ(view.video, c.video);
    EXPECT_EQ(view.outdir, c.folder);
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(MergeNow, ASuccessEnablesTheButtonSaysSoThenClearsTheInputs) {
  merge();
  ASSERT_EQ(view_.events.size(), 7u) << ::testing::PrintToString(view_.events);
  const std::string output = view_.events[4].substr(std::string("status: 成功：").size());
  EXPECT_EQ(output.rfind(join_path((dir_ / "out").string(), "", host_os), 0), 0u) << output;
  EXPECT_TRUE(fs::exists(output));
  EXPECT_EQ(
      view_.events,
      (std::vector<std::string>{
          "button: off", "status: 正在合并...", "redraw", "button: on", "status: 成功：" + output,
          "info box 完成: 合并成功：\n" + output + " (成功：" + output + ", on)", "cleared"}));
  EXPECT_EQ(view_.outdir, (dir_ / "out").string());
}

TEST_F(MergeNow, EachFailureShowsItsBoxWhileTheMergeStillShowsThenItsStatus) {
  struct Case {
    const char* what;
    std::string audio, path;
    std::vector<std::string> failing_boxes;
    std::string box, status;
  };
  const std::string fails = (dir_ / "fails.m4a").string();
  const Case cases[] = {
      {"the tool failed",
       fails,
       (dir_ / "bin").string(),
       {},
       "error box 合并失败: " + fails + ": Invalid data found when processing input",
       "失败。"},
      {"no tool anywhere",
       (dir_ / "a.m4a").string(),
       (dir_ / "empty").string(),
       {},
       "error box 未找到 ffmpeg: 未找到 ffmpeg 可执行文件。\n"
       "请将 ffmpeg.exe 放在本脚本同目录，或添加到 PATH。",
       "未找到 ffmpeg。"},
      {"the report cannot be shown",
       fails,
       (dir_ / "bin").string(),
       {"合并失败"},
       "error box 错误: the box cannot be shown",
       "错误。"},
  };
  for (const Case& c : cases) {
    RecordingView view;
    view.audio = c.audio, view.video = (dir_ / "v.mp4").string(),
    view.outdir = (dir_ / "out").string();
    view.failing_boxes = c.failing_boxes;
    path_.set(c.path);
    merge_now(view, (dir_ / "program").string(), timestamp);
    EXPECT_EQ(view.events, (std::vector<std::string>{"button: off", "status: 正在合并...", "redraw",
                                                     c.box + " (正在合并..., off)",
                                                     "status: " + c.status, "button: on"}))
        << c.what;
    EXPECT_EQ(view.audio, c.audio) << c.what;  // the fields stay for a retry
  }
}

// Two merges in the same second get the same name: the second overwrites what the first wrote.
TEST_F(MergeNow, TwoMergesGivenTheSameNameShareTheFileAndTheSecondOverwrites) {
  const auto same_second = [] { return std::string("20261217_093000"); };
  const std::string output = join_path((dir_ / "out").string(), "20261217_093000.mp4", host_os);
  RecordingView first = view_, second = view_;
  merge_now(first, (dir_ / "program").string(), same_second);
  ASSERT_EQ(testing::read_text(to_path(output)), "stand-in output");
  testing::write_text(to_path(output), "the first merge's file");
  merge_now(second, (dir_ / "program").string(), same_second);
  EXPECT_EQ(first.status, "成功：" + output);
  EXPECT_EQ(second.status, "成功：" + output);
  EXPECT_EQ(testing::read_text(to_path(output)), "stand-in output");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
}

// The boxes of steps 10 and 11 lie outside the guarded step: one that cannot be shown ends the
// action there, with the button back and the status still saying the merge runs.
TEST_F(MergeNow, ABoxThatCannotBeShownForAMissingOrBrokenToolEndsTheActionWithTheButtonBack) {
  // A file of the tool's name that is no program: its start is refused (the "错误" box).
  fs::create_directories(dir_ / "broken");
  testing::write_text(dir_ / "broken" / ffmpeg_name(host_os), "not a program");
  struct Case {
    std::string path, box;
  } const cases[] = {{(dir_ / "empty").string(), "未找到 ffmpeg"},
                     {(dir_ / "broken").string(), "错误"}};
  for (const Case& c : cases) {
    RecordingView view = view_;
    view.failing_boxes = {c.box};
    path_.set(c.path);
    EXPECT_THROW(merge_now(view, (dir_ / "program").string(), timestamp), std::runtime_error)
        << c.box;
    EXPECT_EQ(view.events, (std::vector<std::string>{"button: off", "status: 正在合并...", "redraw",
                                                     "button: on"}))
        << c.box;
    EXPECT_EQ(view.status, "正在合并...") << c.box;
  }
}

// A folder that carries the tool's name is passed over for the file further along PATH.
TEST_F(MergeNow, AFolderNamedLikeTheToolOnPathIsPassedOver) {
  fs::create_directories(dir_ / "decoy" / ffmpeg_name(host_os));
  const char separator = host_os == Os::windows ? ';' : ':';
  path_.set((dir_ / "decoy").string() + separator + (dir_ / "bin").string());
  merge();
  ASSERT_EQ(view_.events.size(), 7u) << ::testing::PrintToString(view_.events);
  EXPECT_EQ(view_.events[4].rfind("status: 成功：", 0), 0u) << view_.events[4];
}

// A failure outside the guarded step ends the action where it happens; the button is back first.
TEST_F(MergeNow, AFailureAfterTheRunEndsTheActionWithTheButtonBack) {
  view_.failing_boxes = {"完成"};
  EXPECT_THROW(merge(), std::runtime_error);
  EXPECT_TRUE(view_.merge_enabled);
  EXPECT_EQ(view_.events.back().rfind("status: 成功：", 0), 0u);
  EXPECT_FALSE(view_.audio.empty());  // not cleared
}

}  // namespace
}  // namespace vantrel
