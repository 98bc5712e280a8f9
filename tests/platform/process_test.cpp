#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/nul_split.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

TEST(RunCaptured, EveryArgumentArrivesUnchanged) {
  const std::vector<std::string> args = {TEST_CHILD,    "echo",  "",   " ",  "a b",
                                         "\"q\"",       "'",     "\\", "-y", "音频 😀.m4a",
                                         "line\nbreak", "$HOME", "*",  ";|&"};
  const RunResult r = run_captured({.args = args});
  ASSERT_EQ(r.outcome, StartOutcome::started) << describe(r.error);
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
  const fs::path dir =
      fs::temp_directory_path() / ("vantrel_process_test_" + std::to_string(::getpid()));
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
  EXPECT_EQ(refused.error.scheme, "errno");
  EXPECT_EQ(refused.error.code, EACCES);
  EXPECT_EQ(describe(refused.error), "Permission denied (errno 13)");
  EXPECT_EQ(run_captured({.args = {dir.string()}}).outcome, StartOutcome::failed);
  fs::remove_all(dir);
}

// The system says "no such file" also for a program whose interpreter or loader is missing; the
// program itself is there, so that is not "not found".
TEST(RunCaptured, AProgramWhoseInterpreterIsMissingIsNotReportedAsNotFound) {
  const fs::path dir = fs::temp_directory_path() / ("vantrel_loader_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "tool";
  std::ofstream(script) << "#!/nonexistent/sh\necho never\n";
  ::chmod(script.c_str(), 0755);
  // A program built for a loader this system does not have: an ELF file naming another one.
  const fs::path foreign = dir / "foreign";
  fs::copy_file(TEST_CHILD, foreign);
  {
    std::fstream f(foreign, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find("/lib64/ld-linux-x86-64.so.2");
    ASSERT_NE(at, std::string::npos);
    f.seekp(static_cast<std::streamoff>(at));
    const std::string other = "/nonexistent/ld-linux.so.2";  // one byte shorter: ends in NUL
    f.write(other.c_str(), static_cast<std::streamsize>(other.size() + 1));
  }
  ::chmod(foreign.c_str(), 0755);

  for (const fs::path& program : {script, foreign}) {
    const RunResult r = run_captured({.args = {program.string()}});
    EXPECT_EQ(r.outcome, StartOutcome::loader_missing) << program;
    EXPECT_EQ(r.error.code, ENOENT) << program;
  }
  // Found along PATH by the system as well.
  const std::string old_path = std::getenv("PATH");
  ::setenv("PATH", ("/nonexistent:" + dir.string()).c_str(), 1);
  const RunResult searched = run_captured({.args = {"tool"}, .search = SearchPath::yes});
  ::setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(searched.outcome, StartOutcome::loader_missing);
  // A relative name in the working directory.
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const RunResult local = run_captured({.args = {"tool"}});
  const RunResult missing = run_captured({.args = {"absent"}});
  fs::current_path(old);
  EXPECT_EQ(local.outcome, StartOutcome::loader_missing);
  EXPECT_EQ(missing.outcome, StartOutcome::not_found);
  // A dangling link is a file that does not exist.
  fs::create_symlink(dir / "gone", dir / "link");
  EXPECT_EQ(run_captured({.args = {(dir / "link").string()}}).outcome, StartOutcome::not_found);
  fs::remove_all(dir);
}

TEST(RunCaptured, ABareNameThatWasFoundAsAFileRunsThatFile) {
  const fs::path dir =
      fs::temp_directory_path() / ("vantrel_bare_name_test_" + std::to_string(::getpid()));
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
  ASSERT_TRUE(start_detached({.args = {TEST_CHILD, "exit", "0"}}).started());
  int running = 1;
  for (int i = 0; i < 500 && running > 0; ++i) {
    running = reap_detached_children();
    if (running) ::usleep(10000);
  }
  EXPECT_EQ(running, 0);
  const DetachResult missing = start_detached({.args = {"/nonexistent/opener"}});
  EXPECT_EQ(missing.outcome, StartOutcome::not_found);
  EXPECT_EQ(missing.error.code, ENOENT);
}

}  // namespace
}  // namespace vantrel
