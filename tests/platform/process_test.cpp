// The process layer on both systems (the Windows build runs these under Wine): arguments, pipes,
// exit status, and how a start that fails is told apart.
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#ifdef _WIN32
#include <windows.h>
// windows.h names a function SearchPath by a macro.
#undef SearchPath
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/nul_split.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

const std::string child = TEST_CHILD;

class Process : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST_F(Process, EveryArgumentArrivesUnchanged) {
  const std::vector<std::string> args = {child,
                                         "echo",
                                         "",
                                         " ",
                                         "a b",
                                         "tab\there",
                                         "\"q\"",
                                         "'",
                                         "\\",
                                         "a\\\"b",
                                         "end\\",
                                         "sp ace\\",
                                         "\\\\srv\\share x\\",
                                         "C:\\Program Files\\x\\",
                                         "-y",
                                         "音频 😀.m4a",
                                         "😀 🎬",
                                         "line\nbreak",
                                         "$HOME",
                                         "%PATH%",
                                         "*",
                                         ";|&"};
  const auto r = run_captured({.args = args});
  ASSERT_TRUE(r) << describe(r.error().error);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(split_nul(r->out), args);
  EXPECT_EQ(r->err, "");
}

TEST_F(Process, DrainsBothPipesTogetherAndReportsTheExitStatus) {
  const auto r = run_captured({.args = {child, "flood", "8388608"}});
  ASSERT_TRUE(r) << describe(r.error().error);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->out.size(), 8388608u);
  EXPECT_EQ(r->err.size(), 8388608u);
}

RunFailureKind failure_of(const RunOptions& options) {
  const auto r = run_captured(options);
  return r ? RunFailureKind::wait_failed : r.error().kind;  // a run that finished is none of these
}

TEST_F(Process, TellsNotFoundFromOtherStartFailures) {
  EXPECT_EQ(failure_of({.args = {at("missing.exe")}}), RunFailureKind::not_found);
  EXPECT_EQ(failure_of({.args = {at("no dir/ffmpeg.exe")}}), RunFailureKind::not_found);
  EXPECT_EQ(failure_of({.args = {"vantrel-no-such-tool.exe"}, .search = SearchPath::yes}),
            RunFailureKind::not_found);
  const std::string plain = at("ffmpeg.exe");
  std::ofstream(plain) << "not a program\n";
#ifndef _WIN32
  ::chmod(plain.c_str(), 0644);
#endif
  const auto refused = run_captured({.args = {plain}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, RunFailureKind::start_failed);
  EXPECT_FALSE(refused.error().error.message.empty());
#ifdef _WIN32
  EXPECT_EQ(refused.error().error.scheme, "WinError");
  EXPECT_NE(refused.error().error.code, 0);
#else
  EXPECT_EQ(refused.error().error.scheme, "errno");
  EXPECT_EQ(refused.error().error.code, EACCES);
  EXPECT_EQ(describe(refused.error().error), "Permission denied (errno 13)");
#endif
  EXPECT_EQ(failure_of({.args = {dir_.string()}}), RunFailureKind::start_failed);
}

// The system says "no such file" also for a program whose interpreter, loader or library is
// missing; the program itself is there, so that is not "not found".
TEST_F(Process, AProgramWhoseLoaderIsMissingIsNotReportedAsNotFound) {
  std::string bytes = testing::read_text(child);
#ifdef _WIN32
  // A library the system does not have: the system starts the program, which ends before it runs.
  const std::size_t at_name = bytes.find("SHELL32.dll") != std::string::npos
                                  ? bytes.find("SHELL32.dll")
                                  : bytes.find("shell32.dll");
  ASSERT_NE(at_name, std::string::npos);
  bytes.replace(at_name, 11, "shellzz.dll");
  const std::string foreign = at("ffmpeg.exe");
  std::ofstream(foreign, std::ios::binary) << bytes;
  const auto r = run_captured({.args = {foreign, "echo", "x"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, RunFailureKind::loader_missing);
  EXPECT_EQ(r.error().error.scheme, "WinError");
  EXPECT_EQ(r.error().error.code, ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(r.error().error.message.empty());
#else
  const std::string script = at("tool");
  std::ofstream(script) << "#!/nonexistent/sh\necho never\n";
  ::chmod(script.c_str(), 0755);
  // A program built for a loader this system does not have: an ELF file naming another one.
  const std::size_t at_loader = bytes.find("/lib64/ld-linux-x86-64.so.2");
  ASSERT_NE(at_loader, std::string::npos);
  bytes.replace(at_loader, 27, std::string("/nonexistent/ld-linux.so.2\0", 27));
  const std::string foreign = at("foreign");
  std::ofstream(foreign, std::ios::binary) << bytes;
  ::chmod(foreign.c_str(), 0755);
  for (const std::string& program : {script, foreign}) {
    const auto r = run_captured({.args = {program}});
    ASSERT_FALSE(r) << program;
    EXPECT_EQ(r.error().kind, RunFailureKind::loader_missing) << program;
    EXPECT_EQ(r.error().error.code, ENOENT) << program;
  }
  // Found along PATH by the system as well.
  {
    const testing::ScopedEnv path("PATH", "/nonexistent:" + dir_.string());
    EXPECT_EQ(failure_of({.args = {"tool"}, .search = SearchPath::yes}),
              RunFailureKind::loader_missing);
  }
  // A relative name in the working directory.
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  const RunFailureKind local = failure_of({.args = {"tool"}});
  const RunFailureKind missing = failure_of({.args = {"absent"}});
  fs::current_path(old);
  EXPECT_EQ(local, RunFailureKind::loader_missing);
  EXPECT_EQ(missing, RunFailureKind::not_found);
  // A dangling link is a file that does not exist.
  fs::create_symlink(dir_ / "gone", dir_ / "link");
  EXPECT_EQ(failure_of({.args = {at("link")}}), RunFailureKind::not_found);
#endif
}

TEST_F(Process, ABareNameThatWasFoundAsAFileRunsThatFile) {
  fs::copy_file(child, dir_ / "tool.exe", fs::copy_options::overwrite_existing);
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  const auto local = run_captured({.args = {"tool.exe", "exit", "7"}});
  const RunFailureKind searched =
      failure_of({.args = {"tool.exe", "exit", "7"}, .search = SearchPath::yes});
  fs::current_path(old);
  ASSERT_TRUE(local) << describe(local.error().error);
  EXPECT_EQ(local->exit_code, 7);
#ifndef _WIN32
  EXPECT_EQ(searched, RunFailureKind::not_found);  // the working directory is not searched
#else
  (void)searched;  // Windows looks in the working directory first, as its shell does
#endif
}

TEST_F(Process, DetachedChildrenAreReapedWithoutWaiting) {
  ASSERT_TRUE(start_detached({.args = {child, "exit", "0"}}));
  int running = 1;
  for (int i = 0; i < 500 && running > 0; ++i) {
    running = reap_detached_children();
    if (running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(running, 0);
  const auto missing = start_detached({.args = {at("no dir/opener")}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, RunFailureKind::not_found);
}

#ifndef _WIN32
// The toolkit ignores SIGPIPE, and a signal may be blocked while a child starts: children start
// as new programs expect, with every signal at its default and none blocked, captured or not.
TEST_F(Process, ChildrenStartWithDefaultSignalsAndNoneBlocked) {
  struct sigaction ignore {
  }, old_pipe{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &block, &old_mask);
  const auto captured = run_captured({.args = {child, "signals"}});
  const auto detached = start_detached({.args = {child, "signals", at("status")}});
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ASSERT_TRUE(captured) << describe(captured.error().error);
  ASSERT_TRUE(detached);
  for (int i = 0; i < 500 && reap_detached_children() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (const std::string& report : {captured->out, testing::read_text(at("status"))}) {
    unsigned long long blocked = ~0ull, ignored = ~0ull;
    ASSERT_EQ(std::sscanf(report.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2)
        << report;
    EXPECT_EQ(blocked, 0u) << report;
    // The C library keeps two signals above 31 of its own ignored; no standard one is.
    EXPECT_EQ(ignored & 0x7fffffffull, 0u) << report;
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << report;
  }
}
#endif

}  // namespace
}  // namespace vantrel
