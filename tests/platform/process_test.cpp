#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/nul_split.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

TEST(RunCaptured, EveryArgumentArrivesUnchanged) {
  const std::vector<std::string> args = {TEST_CHILD,    "echo",  "",   " ",  "a b",
                                         "\"q\"",       "'",     "\\", "-y", "音频 😀.m4a",
                                         "line\nbreak", "$HOME", "*",  ";|&"};
  const RunResult r = run_captured({.args = args});
  ASSERT_EQ(r.outcome, StartOutcome::started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(split_nul(r.out), args);
  EXPECT_EQ(r.err, "");
}

TEST(RunCaptured, DrainsBothPipesTogetherAndReportsTheExitStatus) {
  const RunResult r = run_captured({.args = {TEST_CHILD, "flood", "8388608"}});
  ASSERT_EQ(r.outcome, StartOutcome::started);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out.size(), 8388608u);
  EXPECT_EQ(r.err.size(), 8388608u);
}

TEST(RunCaptured, TellsNotFoundFromOtherStartFailures) {
  const fs::path dir = fs::temp_directory_path() / "vantrel_process_test";
  fs::create_directories(dir);
  const fs::path plain = dir / "not_a_program";
  std::ofstream(plain) << "data\n";
  ::chmod(plain.c_str(), 0644);

  EXPECT_EQ(run_captured({.args = {(dir / "missing").string()}}).outcome, StartOutcome::not_found);
  EXPECT_EQ(run_captured({.args = {(dir / "no_dir" / "ffmpeg").string()}}).outcome,
            StartOutcome::not_found);
  EXPECT_EQ(run_captured({.args = {"vantrel-no-such-tool"}, .search = SearchPath::yes}).outcome,
            StartOutcome::not_found);
  const RunResult refused = run_captured({.args = {plain.string()}});
  EXPECT_EQ(refused.outcome, StartOutcome::failed);
  EXPECT_NE(refused.error.find("Permission denied"), std::string::npos) << refused.error;
  EXPECT_EQ(run_captured({.args = {dir.string()}}).outcome, StartOutcome::failed);
  fs::remove_all(dir);
}

TEST(RunCaptured, ABareNameThatWasFoundAsAFileRunsThatFile) {
  const fs::path dir = fs::temp_directory_path() / "vantrel_bare_name_test";
  fs::create_directories(dir);
  fs::copy_file(TEST_CHILD, dir / "tool", fs::copy_options::overwrite_existing);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const RunResult local = run_captured({.args = {"tool", "exit", "7"}});
  const RunResult searched =
      run_captured({.args = {"tool", "exit", "7"}, .search = SearchPath::yes});
  fs::current_path(old);
  fs::remove_all(dir);
  EXPECT_EQ(local.exit_code, 7);
  EXPECT_EQ(searched.outcome, StartOutcome::not_found);  // the working directory is not searched
}

TEST(StartDetached, ChildrenAreReapedWithoutWaiting) {
  ASSERT_TRUE(start_detached({.args = {TEST_CHILD, "exit", "0"}}).started);
  int running = 1;
  for (int i = 0; i < 500 && running > 0; ++i) {
    running = reap_detached_children();
    if (running) ::usleep(10000);
  }
  EXPECT_EQ(running, 0);
  const DetachResult missing = start_detached({.args = {"/nonexistent/opener"}});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
}

}  // namespace
}  // namespace vantrel
