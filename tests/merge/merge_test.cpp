/*
 * Tests the steps of a merge one by one on plain values: finding the tool, naming the output,
 * building the command, judging the finished run and wording failures. The platform and the file
 * queries are passed in as arguments, so both systems' rules run on either host and neither the
 * tool nor an output file is needed. Only the timestamp test depends on the real clock.
 */
#include "merge/merge.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <new>
#include <regex>
#include <set>
#include <stdexcept>

namespace vantrel {
namespace {

TEST(Timestamp, IsTheLocalTimeAsTheOutputNamePattern) {
  // Taken between two readings of the local clock: it must equal one of them formatted, or lie
  // between them when the second changed in between.
  const auto local = [] {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    ::localtime_s(&tm, &now);
#else
    ::localtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
    return std::string(buf);
  };
  const std::string before = local();
  const std::string stamp = timestamp();
  const std::string after = local();
  // The form is checked separately because the bounds below compare only text order, and a longer
  // string could still fall between two different readings.
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{8}_([01]\d|2[0-3])[0-5]\d[0-5]\d)")))
      << stamp;
  // Zero-padded fields running from year down to second make string order the same as time order.
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

// A separator is added only where the folder does not already end in one, and the rest of the
// folder's text stays as given, doubled or forward slashes included. `D:` gets none, because
// `D:\t.mp4` would mean the root of the drive instead of its current folder.
TEST(OutputPath, JoinsOneSeparatorByThePlatformsRule) {
  EXPECT_EQ(output_path("/out", "20260101_000000", Os::posix), "/out/20260101_000000.mp4");
  EXPECT_EQ(output_path("/out/", "t", Os::posix), "/out/t.mp4");
  EXPECT_EQ(output_path("rel//x", "t", Os::posix), "rel//x/t.mp4");
  EXPECT_EQ(output_path("C:/out", "t", Os::windows), "C:/out\\t.mp4");
  EXPECT_EQ(output_path("C:\\out\\", "t", Os::windows), "C:\\out\\t.mp4");
  EXPECT_EQ(output_path("D:", "t", Os::windows), "D:t.mp4");
}

// Each path is one element, so the space in `a b.m4a` needs no quoting. `-y` lets FFmpeg overwrite
// an existing output without asking, and `-nostdin` keeps it from waiting for input. The two
// `copy` codecs pass the streams on without encoding them again.
TEST(MergeCommand, IsTheFifteenElementStreamCopy) {
  const std::vector<std::string> expected = {
      "ff", "-hide_banner", "-loglevel", "error", "-y",      "-nostdin", "-i",      "a b.m4a",
      "-i", "v.mp4",        "-acodec",   "copy",  "-vcodec", "copy",     "/o/t.mp4"};
  EXPECT_EQ(merge_command("ff", "a b.m4a", "v.mp4", "/o/t.mp4"), expected);
}

// Trimming covers Unicode spaces such as U+3000, U+00A0 and U+2028, but keeps U+200B, which is not
// white space. The choice is made after trimming: an error text of only blanks gives way to
// standard output, and two blank texts give the fixed one.
TEST(FailureReport, PrefersStandardErrorThenOutputThenAFixedText) {
  EXPECT_EQ(failure_report("\n  bad input\u3000\n", "ignored"), "bad input");
  EXPECT_EQ(failure_report(" \n\t", "\u00a0from stdout\n"), "from stdout");
  EXPECT_EQ(failure_report("", "\u2028"), "Unknown error.");
  EXPECT_EQ(failure_report("\u200bzero width", ""), "\u200bzero width");
}

TEST(ToolArgument, KeepsPathsFromBeingReadAsOptionsOrProtocols) {
  struct Case {
    std::string path;
    Os os;
    std::string argument;
  };
  // The prefix leaves the path naming the same file, but the argument no longer starts with a dash
  // or with something like `a:`. It uses the platform's own separator, hence `.\-` on Windows.
  const Case cases[] = {
      {"-out/t.mp4", Os::posix, "./-out/t.mp4"},
      {"-out\\t.mp4", Os::windows, ".\\-out\\t.mp4"},
      {"-", Os::posix, "./-"},
      {"-", Os::windows, ".\\-"},
      {"a:b.m4a", Os::posix, "./a:b.m4a"},
      {"x:y/20260101_000000.mp4", Os::posix, "./x:y/20260101_000000.mp4"},
      {"file:v.mp4", Os::posix, "./file:v.mp4"},
      {":", Os::posix, "./:"},
      // Nothing to mend: a colon after the first slash, an absolute path, a dash inside.
      {"dir/a:b.m4a", Os::posix, "dir/a:b.m4a"},
      {"/o/a:b.m4a", Os::posix, "/o/a:b.m4a"},
      {"out/-t.mp4", Os::posix, "out/-t.mp4"},
      {"a-b.m4a", Os::posix, "a-b.m4a"},
      {"/o/t.mp4", Os::posix, "/o/t.mp4"},
      // On Windows a letter and a colon are a drive, which the tool reads as one.
      {"C:\\v\\a.m4a", Os::windows, "C:\\v\\a.m4a"},
      {"D:a.m4a", Os::windows, "D:a.m4a"},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_argument(c.path, c.os), c.argument) << c.path;
}

TEST(Descriptions, NameTheToolTheEncodingAndTheSystemsError) {
  const SystemError enoent{.scheme = "errno", .code = 2, .message = "No such file or directory"};
  const SystemError eacces{.scheme = "errno", .code = 13, .message = "Permission denied"};
  EXPECT_EQ(describe_start_failure("/b/ffmpeg", {RunFailureKind::start_failed, eacces}),
            "无法启动 /b/ffmpeg：Permission denied (errno 13)");
  // The system reports "No such file" here although the tool itself is present, so the text first
  // says that the file exists and then quotes the error.
  EXPECT_EQ(describe_start_failure("/b/ffmpeg", {RunFailureKind::loader_missing, enoent}),
            "无法启动 /b/ffmpeg：文件存在，但无法运行，可能缺少它所需的解释器、加载器或库。"
            "（No such file or directory (errno 2)）");
  // The offset counts from zero and the message from one, so offset 2 is reported as byte 3.
  EXPECT_EQ(describe_decode_failure({.encoding = "GBK", .offset = 2, .unsupported = {}}),
            "无法按 GBK 解码 ffmpeg 的输出：第 3 个字节无效。");
  EXPECT_EQ(describe_decode_failure({.encoding = "X-1", .offset = {}, .unsupported = eacces}),
            "不支持的系统编码 X-1：Permission denied (errno 13)");
}

// The judging of a finished run, with the output file's queries answered by the case.
TEST(JudgeRun, ExitStatusThenSomethingThereThenASizeAboveZero) {
  const SystemError eio{.scheme = "errno", .code = 5, .message = "Input/output error"};
  struct Case {
    const char* what;
    int exit_code;
    bool exists;
    // No value makes the size query fail with `eio`, which is different from a size of zero.
    std::optional<std::uintmax_t> size;
    MergeOutcome outcome;
    std::string text;
  };
  // An empty or absent output counts as the tool's failure even with exit status 0, and is
  // reported with the tool's own error text. A size query that fails is a separate outcome,
  // because it says nothing about what the tool did.
  const Case cases[] = {
      {"success", 0, true, 10, MergeOutcome::success, ""},
      {"non-zero exit", 1, true, 10, MergeOutcome::tool_failed, "bad"},
      {"a failed query counts as nothing there", 0, false, 10, MergeOutcome::tool_failed, "bad"},
      {"empty output", 0, true, 0, MergeOutcome::tool_failed, "bad"},
      {"a size query that fails", 0, true, std::nullopt, MergeOutcome::error,
       "无法检查输出文件 /o/x.mp4：Input/output error (errno 5)"},
  };
  for (const Case& c : cases) {
    // The blanks around `bad` show that the failure text arrives trimmed.
    const Finished run{.exit_code = c.exit_code, .out = "", .err = " bad\n"};
    int looked_at = 0;
    // `exists` counts its calls and answers yes only for the expected output path, so asking about
    // another path would turn the success case into a failure.
    const OutputQueries queries{
        .exists = [&](const std::string& p) { return ++looked_at, p == "/o/x.mp4" && c.exists; },
        .size = [&](const std::string&) -> Expected<std::uintmax_t> {
          if (!c.size) return Unexpected(eio);
          return *c.size;
        }};
    const MergeResult r = judge_run(run, "/b/ffmpeg", "/o/x.mp4", queries);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_EQ(r.text, c.text) << c.what;
    // With a non-zero exit status the output is not looked at.
    if (c.exit_code != 0) {
      EXPECT_EQ(looked_at, 0) << c.what;
    }
  }
}

// Running out of memory has its own text instead of the bare `what()`, other exceptions pass
// theirs through, and a null pointer gets the text for an unknown error.
TEST(Descriptions, AnUnexpectedFailureSaysWhatItWas) {
  const std::bad_alloc no_memory;
  const std::runtime_error refused("thread refused");
  EXPECT_EQ(describe_exception(&no_memory), "内存不足，无法完成合并（std::bad_alloc）。");
  EXPECT_EQ(describe_exception(&refused), "thread refused");
  EXPECT_EQ(describe_exception(nullptr), "合并时发生未知错误。");
}

struct LookupCase {
  Os os;
  std::string path_env;
  std::set<std::string> files;
  std::string found;
  // Tells a file that was found from the bare name used as a last resort. Both can read `ffmpeg`:
  // an empty PATH entry that finds the file gives `no`, and finding nothing anywhere gives `yes`.
  SearchPath search;
};

TEST(FindFfmpeg, TakesTheFirstFileAlongPathThenTheProgramFolderThenTheBareName) {
  const LookupCase cases[] = {
      {Os::posix, "/a:/b", {"/a/ffmpeg", "/b/ffmpeg", "/prog/ffmpeg"}, "/a/ffmpeg", SearchPath::no},
      {Os::posix, "/a:/b", {"/b/ffmpeg"}, "/b/ffmpeg", SearchPath::no},
      {Os::posix, "/a", {"/prog/ffmpeg"}, "/prog/ffmpeg", SearchPath::no},
      {Os::posix, "/a", {}, "ffmpeg", SearchPath::yes},
      // Empty entries join to the bare name, tested relative to the working directory.
      {Os::posix, "/a::/b", {"ffmpeg"}, "ffmpeg", SearchPath::no},
      {Os::posix, "", {"ffmpeg"}, "ffmpeg", SearchPath::no},
      {Os::posix, "rel/bin", {"rel/bin/ffmpeg"}, "rel/bin/ffmpeg", SearchPath::no},
      // Quotes around an entry go; quotes with a space outside them stay.
      {Os::posix, "\"/q\"", {"/q/ffmpeg"}, "/q/ffmpeg", SearchPath::no},
      {Os::posix, "\"\"", {"ffmpeg"}, "ffmpeg", SearchPath::no},
      {Os::posix, " \"/q\"", {"/q/ffmpeg", " \"/q/ffmpeg"}, " \"/q/ffmpeg", SearchPath::no},
      {Os::windows, "C:\\a;\"D:\\b\"", {"D:\\b\\ffmpeg.exe"}, "D:\\b\\ffmpeg.exe", SearchPath::no},
      // A separator inside quotes still splits; each half loses its one outer quote.
      {Os::windows, "\"C:\\x;y\"", {"y\\ffmpeg.exe"}, "y\\ffmpeg.exe", SearchPath::no},
      {Os::windows, "C:;D:\\", {"C:ffmpeg.exe"}, "C:ffmpeg.exe", SearchPath::no},
      {Os::windows, "C:\\a", {"C:\\prog\\ffmpeg.exe"}, "C:\\prog\\ffmpeg.exe", SearchPath::no},
      {Os::windows, "C:\\a", {"C:\\a\\ffmpeg"}, "ffmpeg.exe", SearchPath::yes},
  };
  for (const LookupCase& c : cases) {
    const std::string prog = c.os == Os::windows ? "C:\\prog" : "/prog";
    // Files match by exact spelling, so each case also pins how folder and name are joined.
    // `C:\a\ffmpeg` does not satisfy the Windows search, which looks for `ffmpeg.exe`.
    const ToolChoice choice = find_ffmpeg(
        c.path_env, prog, c.os, [&](const std::string& p) { return c.files.count(p) > 0; });
    EXPECT_EQ(choice.path, c.found) << c.path_env;
    EXPECT_EQ(choice.search, c.search) << c.path_env;
  }
}

}  // namespace
}  // namespace vantrel
