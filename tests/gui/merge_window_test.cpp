// The merge button on the real window: every outcome, with the real FFmpeg program and with small
// fake tools for the cases the real one cannot show.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fstream>
#include <regex>

#include "gui/media.hpp"
#include "gui/window_fixture.hpp"
#include "merge/merge.hpp"
#include "platform/process.hpp"
#include "support/download_pairs.hpp"
#include "support/made_locale.hpp"
#include "support/merge_cases.hpp"

namespace vantrel::testing {
namespace {

// Works in another folder for a scope, whichever way the scope ends.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(old_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path old_;
};

class Merge : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    out_ = dir() / "输出 folder";
    fs::create_directories(out_);
  }
  void fill(const std::string& audio, const std::string& video, const std::string& folder) {
    ui->audio_var.set(audio);
    ui->video_var.set(video);
    ui->outdir_var.set(folder);
  }
  /// Puts a fake "ffmpeg" first on PATH.
  fs::path fake_tool(const std::string& body) {
    const fs::path bin = dir() / "fake bin";
    fs::create_directories(bin);
    write_fake_ffmpeg(bin / "ffmpeg", body);
    set_path(bin.string() + ":/usr/bin:/bin");
    return bin / "ffmpeg";
  }
  /// Merges `pair` of the download-like media through the window and holds the outcome to the
  /// verdict of the FFmpeg program under test, run directly on the same files.
  void expect_the_tools_verdict(const DownloadPair& pair);
  fs::path out_;
};

TEST_F(Merge, RealMergeCopiesBothStreamsUnchanged) {
  make_app();
  fill("  \"" + media().audio.string() + "\" ", media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});

  const std::vector<Box> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  const std::string prefix = "合并成功：\n";
  ASSERT_EQ(shown[0].title, "完成") << shown[0].message;
  EXPECT_EQ(shown[0].icon, "info");
  ASSERT_EQ(shown[0].message.rfind(prefix, 0), 0u);
  const std::string output = shown[0].message.substr(prefix.size());
  EXPECT_TRUE(std::regex_match(
      output, std::regex(std::regex_replace(out_.string(), std::regex(R"([()+.])"), R"(\$&)") +
                         R"(/\d{8}_\d{6}\.mp4)")))
      << output;
  // The button and the status are updated before the box appears.
  EXPECT_EQ(shown[0].status, "成功：" + output);
  EXPECT_EQ(shown[0].button, "normal");
  // Then the two inputs are cleared, the folder stays, and the audio field has the focus.
  EXPECT_EQ(ui->audio_var.get(), "");
  EXPECT_EQ(ui->video_var.get(), "");
  EXPECT_EQ(ui->outdir_var.get(), out_.string());
  EXPECT_EQ(tcl({"focus", "-lastfor", "."}), ui->audio_entry);

  const auto in_audio = stream_hashes(media().audio);
  const auto in_video = stream_hashes(media().video);
  const auto merged = stream_hashes(output);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged.at("a"), in_audio.at("a"));
  EXPECT_EQ(merged.at("v"), in_video.at("v"));
}

TEST_F(Merge, AFailedCheckShowsItsBoxAndChangesNothingElse) {
  make_app();
  const std::vector<CheckCase> cases = failed_check_cases(
      media().audio.string(), media().video.string(), out_.string(), (dir() / "nowhere").string());
  ui->status_var.set("上一次的状态");
  for (const CheckCase& c : cases) {
    tcl({"set", "::test::boxes", ""});
    fill(c.audio, c.video, c.folder);
    tcl({ui->merge_btn, "invoke"});
    const std::vector<Box> shown = boxes();
    ASSERT_EQ(shown.size(), 1u) << c.message;
    EXPECT_EQ(shown[0].icon, "error");
    EXPECT_EQ(shown[0].title, "错误");
    EXPECT_EQ(shown[0].message, c.message) << c.audio << " | " << c.video << " | " << c.folder;
    EXPECT_EQ(shown[0].button, "normal");
    EXPECT_EQ(ui->status_var.get(), "上一次的状态");
    EXPECT_EQ(ui->audio_var.get(), c.audio);
    EXPECT_EQ(ui->video_var.get(), c.video);
    EXPECT_EQ(ui->outdir_var.get(), c.folder);
  }
  EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(Merge, TheSameFileInBothFieldsAndTheFolderEndingInASeparatorAreAccepted) {
  const fs::path tool = fake_tool("printf '%s\\n' \"$@\" > \"$0.args\"; printf x > \"$out\"\n");
  make_app();
  fill(media().video.string(), media().video.string(), out_.string() + "/");
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "完成");
  const std::string args = read_text(tool.string() + ".args");
  const std::string v = media().video.string();
  EXPECT_NE(args.find("-i\n" + v + "\n-i\n" + v + "\n-acodec\ncopy\n-vcodec\ncopy\n" +
                      out_.string() + "/2"),
            std::string::npos)
      << args;
  EXPECT_EQ(args.find("//"), std::string::npos);
}

// The fake ffmpeg: a shell script, one that may not be run, one whose interpreter is missing, or
// none anywhere.
enum class Tool { script, not_executable, missing_interpreter, absent };

struct ToolCase {
  const char* name;
  std::string script;   // the fake ffmpeg's body; "$out" is the output path
  std::string title;    // of the one box
  std::string message;  // the box's text, or a part of it when `partial`
  bool partial;
  std::string status;  // afterwards
  Tool tool = Tool::script;
};

// Shown by name in test lists and failure messages.
void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.name;
}

class MergeOutcome : public Merge, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(MergeOutcome, IsReportedWithItsBoxThenItsStatus) {
  const ToolCase& c = GetParam();
  if (c.tool == Tool::absent) {
    set_path((dir() / "empty").string());
  } else {
    const fs::path tool = fake_tool(c.script);
    if (c.tool == Tool::not_executable) ::chmod(tool.c_str(), 0644);
    if (c.tool == Tool::missing_interpreter) write_text(tool, "#!/nonexistent/sh\n" + c.script);
  }
  make_app();
  fill(media().audio.string(), media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});
  const std::vector<Box> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, c.title == "完成" ? "info" : "error");
  EXPECT_EQ(shown[0].title, c.title);
  if (c.partial) {
    EXPECT_NE(shown[0].message.find(c.message), std::string::npos) << shown[0].message;
  } else {
    EXPECT_EQ(shown[0].message, c.message);
  }
  if (c.title != "完成") {
    // On a failure the box comes while the merge still shows as running.
    EXPECT_EQ(shown[0].status, "正在合并...");
    EXPECT_EQ(shown[0].button, "disabled");
    EXPECT_EQ(ui->audio_var.get(), media().audio.string());
  }
  EXPECT_EQ(ui->status_var.get().substr(0, c.status.size()), c.status);
  EXPECT_EQ(tcl({ui->merge_btn, "cget", "-state"}), "normal");
}

INSTANTIATE_TEST_SUITE_P(
    FakeTools, MergeOutcome,
    ::testing::Values(
        ToolCase{"ExitsZeroAndWritesNothing", "exit 0\n", "合并失败", "Unknown error.", false,
                 "失败。"},
        ToolCase{"WritesAnEmptyFile", ": > \"$out\"\nexit 0\n", "合并失败", "Unknown error.", false,
                 "失败。"},
        ToolCase{"FailsWithTextOnBothStreams",
                 "printf ' out text \\r\\n'\nprintf '\\r\\n  first\\r\\nsecond\\rthird \\n' >&2\n"
                 "exit 1\n",
                 "合并失败", "first\nsecond\nthird", false, "失败。"},
        ToolCase{"FailsWithTextOnStandardOutputOnly", "printf '\\n out only \\n'\nexit 2\n",
                 "合并失败", "out only", false, "失败。"},
        ToolCase{"ExitsNonZeroAfterWritingTheFile", "printf x > \"$out\"\nexit 1\n", "合并失败",
                 "Unknown error.", false, "失败。"},
        // Standard error is filled first: a reader that waits for standard output alone stalls.
        ToolCase{"FloodsBothPipes",
                 "head -c 6000000 /dev/zero | tr '\\0' e >&2\n"
                 "head -c 6000000 /dev/zero | tr '\\0' o\nprintf data > \"$out\"\n",
                 "完成", "合并成功：\n", true, "成功："},
        ToolCase{"PrintsBytesThatAreNotText", "printf 'bad \\377\\376\\n' >&2\nexit 1\n", "错误",
                 "UTF-8", true, "错误。"},
        ToolCase{"PrintsInvalidBytesEvenWhenItSucceeds", "printf '\\351' \nprintf x > \"$out\"\n",
                 "错误", "第 1 个字节", true, "错误。"},
        // A tool that cannot be run, or whose interpreter is missing, is an error, not missing.
        // The system's text for the error, in the locale's language, then its number.
        ToolCase{"CannotBeRun", "exit 0\n", "错误",
                 "/fake bin/ffmpeg：" + std::string(std::strerror(EACCES)) + " (errno 13)", true,
                 "错误。", Tool::not_executable},
        ToolCase{"HasNoInterpreter", "exit 0\n", "错误",
                 "/fake bin/ffmpeg：文件存在，但无法运行，可能缺少它所需的解释器、加载器或库。（" +
                     std::string(std::strerror(ENOENT)) + " (errno 2)）",
                 true, "错误。", Tool::missing_interpreter},
        ToolCase{"IsNowhere", "", "未找到 ffmpeg",
                 "未找到 ffmpeg 可执行文件。\n请将 ffmpeg.exe 放在本脚本同目录，或添加到 PATH。",
                 false, "未找到 ffmpeg。", Tool::absent}),
    [](const auto& info) { return std::string(info.param.name); });

// What a failed tool left at the output path stays as it left it.
TEST_F(Merge, WhatAFailedToolLeftAtTheOutputStays) {
  fake_tool("printf 'half a file' > \"$out\"\necho broke off >&2\nexit 1\n");
  make_app();
  fill(media().audio.string(), media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "合并失败");
  ASSERT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
  EXPECT_EQ(read_text(fs::directory_iterator(out_)->path()), "half a file");
}

TEST_F(Merge, AToolBesideTheProgramIsUsedWhenPathHasNone) {
  const fs::path prog = dir() / "program";
  fs::create_directories(prog);
  write_fake_ffmpeg(prog / "ffmpeg", "printf x > \"$out\"\n");
  set_path((dir() / "empty").string());
  make_app(prog);
  fill(media().audio.string(), media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "完成");
}

TEST_F(Merge, ABoxThatCannotBeShownAfterAFailedRunBecomesAnError) {
  fake_tool("echo broken >&2\nexit 1\n");
  make_app();
  eval(R"(rename tk_messageBox ::test::record_box
          proc tk_messageBox {args} {
            if {[dict get $args -title] eq "合并失败"} { error "box refused" }
            ::test::record_box {*}$args
          })");
  fill(media().audio.string(), media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "错误");
  EXPECT_EQ(boxes()[0].message, "box refused");
  EXPECT_EQ(ui->status_var.get(), "错误。");
  EXPECT_EQ(tcl({ui->merge_btn, "cget", "-state"}), "normal");
}

// The address space the process holds now, in bytes.
std::uintmax_t address_space_in_use() {
  std::uintmax_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
}

// Memory runs out while the tool's endless output is gathered: the merge still ends in the "错误"
// box with the button back, and the tool is not left running or unreaped.
TEST_F(Merge, AMergeThatRunsOutOfMemoryEndsInTheErrorBoxAndReapsTheTool) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator ignores the address-space limit";
#endif
  const fs::path pid_file = dir() / "tool.pid";
  fake_tool("echo $$ > '" + pid_file.string() + "'\nexec cat /dev/zero\n");
  make_app();
  fill(media().audio.string(), media().video.string(), out_.string());
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = address_space_in_use() + (512u << 20);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  tcl({ui->merge_btn, "invoke"});
  ::setrlimit(RLIMIT_AS, &old);

  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].icon, "error");
  EXPECT_EQ(boxes()[0].title, "错误");
  EXPECT_EQ(boxes()[0].message, "内存不足，无法完成合并（std::bad_alloc）。");
  EXPECT_EQ(boxes()[0].status, "正在合并...");
  EXPECT_EQ(boxes()[0].button, "disabled");
  EXPECT_EQ(ui->status_var.get(), "错误。");
  EXPECT_EQ(tcl({ui->merge_btn, "cget", "-state"}), "normal");
  // Reaped: not even a zombie answers for the process number any more.
  const pid_t tool = std::stoi(read_text(pid_file));
  EXPECT_EQ(::kill(tool, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// Each merge looks for the tool again: a tool put first on PATH between two merges is the one
// the second merge runs.
TEST_F(Merge, TheToolIsLookedUpAfreshOnEveryMerge) {
  fake_tool("printf x > \"$out\"\n");
  make_app();
  fill(media().audio.string(), media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});
  const fs::path other = dir() / "other bin";
  fs::create_directories(other);
  write_fake_ffmpeg(other / "ffmpeg", "echo the other tool >&2\nexit 1\n");
  set_path(other.string() + ":" + std::getenv("PATH"));
  fill(media().audio.string(), media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].title, "完成");
  EXPECT_EQ(boxes()[1].title, "合并失败");
  EXPECT_EQ(boxes()[1].message, "the other tool");
}

// A query of the output that fails (here the tool leaves the folder a loop of links) counts as
// nothing there: the run failed, with the tool's report.
TEST_F(Merge, AnOutputThatCannotBeQueriedCountsAsNothingThere) {
  fake_tool(
      "echo looped >&2\nrm -rf \"$(dirname \"$out\")\"\n"
      "ln -s \"$(dirname \"$out\")\" \"$(dirname \"$out\")\"\nexit 0\n");
  make_app();
  fill(media().audio.string(), media().video.string(), out_.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "合并失败");
  EXPECT_EQ(boxes()[0].message, "looped");
  EXPECT_EQ(ui->status_var.get(), "失败。");
}

// Under a locale whose encoding is not UTF-8 (zh_CN.GBK, met on older Chinese systems) the
// toolkit still gives names in UTF-8, while the file system holds them in GBK: the checks, the
// tool, the output query and a dropped folder all see the names as they are on disk.
TEST_F(Merge, ChineseNamesMergeUnderAGbkLocale) {
  // An ASCII base folder, so that only the names below are in GBK on disk.
  const fs::path base = fs::temp_directory_path() / ("vantrel_gbk_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "locales");
  // "中文 目录", "音频.m4a", "视频.mp4" and "输出" as GBK bytes.
  const fs::path folder = base / "\xd6\xd0\xce\xc4 \xc4\xbf\xc2\xbc";
  const fs::path out = folder / "\xca\xe4\xb3\xf6";
  fs::create_directories(out);
  fs::copy_file(media().audio, folder / "\xd2\xf4\xc6\xb5.m4a");
  fs::copy_file(media().video, folder / "\xca\xd3\xc6\xb5.mp4");
  const std::string folder_utf8 = (base / "中文 目录").string();
  fs::create_directories(base / "program");

  std::string outdir_after_drop, config;
  {
    GbkLocale gbk(base / "locales");
    ASSERT_TRUE(gbk.ok()) << gbk.failure();
    make_app(base / "program");
    fill(folder_utf8 + "/音频.m4a", folder_utf8 + "/视频.mp4", folder_utf8 + "/输出");
    tcl({ui->merge_btn, "invoke"});
    tcl({names.drop_command, ui->outdir_entry, tcl({"list", folder_utf8})});
    outdir_after_drop = ui->outdir_var.get();
    config = read_text(config_path());
  }

  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "完成") << boxes()[0].message;
  EXPECT_EQ(boxes()[0].message.rfind("合并成功：\n" + folder_utf8 + "/输出/", 0), 0u);
  std::vector<fs::path> outputs;
  for (const auto& entry : fs::directory_iterator(out)) outputs.push_back(entry.path());
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(stream_hashes(outputs[0]).at("a"), stream_hashes(media().audio).at("a"));
  EXPECT_EQ(stream_hashes(outputs[0]).at("v"), stream_hashes(media().video).at("v"));
  EXPECT_EQ(outdir_after_drop, folder_utf8);
  EXPECT_EQ(initial_outdir(parse_settings(config)), folder_utf8);  // the settings stay UTF-8
  fs::remove_all(base);
}

// Every picture of `shown` is one of `input`'s, in the same order, and there are some.
bool shows_in_order(const std::vector<std::string>& shown, const std::vector<std::string>& input) {
  auto at = input.begin();
  for (const std::string& picture : shown) {
    at = std::find(at, input.end(), picture);
    if (at == input.end()) return false;
    ++at;
  }
  return !shown.empty();
}

// A success holds exactly the packets the direct run wrote (and, where the muxer keeps them, the
// inputs' own); a refusal shows the report that the direct run printed.
void Merge::expect_the_tools_verdict(const DownloadPair& pair) {
  SCOPED_TRACE(pair.what);
  const fs::path& out = out_;
  tcl({"set", "::test::boxes", ""});
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path audio = download_media() / pair.audio, video = download_media() / pair.video;
  const Verdict direct = direct_verdict(audio, video, out / "direct.mp4");
  fill(audio.string(), video.string(), out.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  const Box shown = boxes()[0];
  if (!direct.merged) {
    EXPECT_EQ(shown.title, "合并失败") << shown.message;
    EXPECT_EQ(comparable_report(shown.message, out.string()),
              comparable_report(direct.report, out.string()));
    EXPECT_EQ(ui->status_var.get(), "失败。");
    return;
  }
  ASSERT_EQ(shown.title, "完成") << shown.message;
  const fs::path output = shown.message.substr(std::string("合并成功：\n").size());
  const auto merged = stream_hashes(output);
  EXPECT_EQ(merged, direct.hashes);
  if (pair.video_packets == Packets::chosen) return;
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged.at("a"), stream_hashes(audio).at("a"));
  if (pair.video_packets == Packets::as_input) {
    EXPECT_EQ(merged.at("v"), stream_hashes(video).at("v"));
  } else {
    EXPECT_TRUE(shows_in_order(picture_hashes(output), picture_hashes(video)));
  }
}

// Pairs as users download them, from FFmpeg and from other tools: each gets the verdict of the
// FFmpeg program under test.
TEST_F(Merge, DownloadLikePairsGetTheToolsOwnVerdict) {
  make_app();
  for (const DownloadPair& pair : download_pairs) expect_the_tools_verdict(pair);
}

// The major version of the FFmpeg program under test.
int ffmpeg_major_version() {
  const auto r = run_captured({.args = {"ffmpeg", "-version"}, .search = SearchPath::yes});
  const std::string prefix = "ffmpeg version ";
  if (!r || r->out.rfind(prefix, 0) != 0) return 0;
  return std::atoi(r->out.c_str() + prefix.size());
}

// WAV and FLAC audio with an H.264 video get the tool's verdict through the window: FFmpeg 7
// (Debian 13's) copies both into MP4 (as ipcm and fLaC tracks); earlier ones (Debian 12's 5.1)
// refuse them, and the window shows that FFmpeg's own report.
TEST_F(Merge, WavAndFlacAudioGetTheToolsOwnVerdict) {
  make_app();
  const int major = ffmpeg_major_version();
  ASSERT_GT(major, 0);
  for (const DownloadPair& pair : download_pairs) {
    if (std::string(pair.what) != "WAV" && std::string(pair.what) != "FLAC") continue;
    expect_the_tools_verdict(pair);
    if (major >= 7) {
      EXPECT_EQ(boxes().at(0).title, "完成") << pair.what << ": " << boxes().at(0).message;
    }
  }
}

// The tool reads a name with a ":" before any "/" as a protocol, and "-" as standard input; the
// names of real files like these must still be merged, and shown as they were typed.
TEST_F(Merge, NamesTheToolWouldMisreadAreMergedForRealFromTheirFolder) {
  const InFolder in_test_folder(dir());
  fs::create_directories("x:y");
  fs::copy_file(media().audio, "a:b.m4a");
  fs::copy_file(media().video, "v:c.mp4");
  fs::copy_file(media().audio, "-");
  make_app();
  struct Case {
    std::string audio, video, folder;
  };
  const Case cases[] = {{"a:b.m4a", "v:c.mp4", "x:y"}, {"-", "v:c.mp4", "x:y"}};
  for (const Case& c : cases) {
    tcl({"set", "::test::boxes", ""});
    for (const auto& entry : fs::directory_iterator("x:y")) fs::remove(entry.path());
    fill(c.audio, c.video, c.folder);
    tcl({ui->merge_btn, "invoke"});
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "完成") << c.audio << ": " << boxes()[0].message;
    ASSERT_EQ(std::distance(fs::directory_iterator("x:y"), fs::directory_iterator()), 1);
    const fs::path output = fs::directory_iterator("x:y")->path();
    EXPECT_EQ(boxes()[0].message, "合并成功：\n" + output.string()) << c.audio;
    EXPECT_EQ(ui->status_var.get(), "成功：" + output.string());
    EXPECT_EQ(output.string().rfind("x:y/", 0), 0u) << output;
    EXPECT_EQ(stream_hashes(output).at("a"), stream_hashes(media().audio).at("a")) << c.audio;
    EXPECT_EQ(stream_hashes(output).at("v"), stream_hashes(media().video).at("v")) << c.audio;
  }
}

// Names that break tools which pass paths through a shell or parse them loosely, each merged for
// real: the folder, the audio file and the video file all carry the name.
TEST_F(Merge, NamesThatBreakWeakerToolsMergeForReal) {
  const std::string long_part(80, 'x');
  const std::string chinese_part =
      "很长的名字很长的名字很长的名字很长的名字很长的名字很长的名字很长的名字";
  const std::string names[] = {
      "with spaces",     "中文 名字",     "emoji 😀🎬",    "quote \" mark",
      "apostrophe ' it", "-leading dash", "new\nline",   "$HOME `x` ; | & * ?",
      "back\\slash",     "tab\tinside",   "%20percent%", "{braced}",
  };
  const InFolder in_test_folder(dir());
  make_app();
  for (const std::string& name : names) {
    tcl({"set", "::test::boxes", ""});
    // Relative paths, so that a leading dash is the first character the tool sees.
    const fs::path folder = name;
    fs::create_directories(folder);
    const fs::path audio = name + ".m4a", video = name + ".mp4";
    fs::copy_file(media().audio, audio, fs::copy_options::overwrite_existing);
    fs::copy_file(media().video, video, fs::copy_options::overwrite_existing);
    fill(audio.string(), video.string(), folder.string());
    tcl({ui->merge_btn, "invoke"});
    ASSERT_EQ(boxes().size(), 1u) << name;
    EXPECT_EQ(boxes()[0].title, "完成") << name << ": " << boxes()[0].message;
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << name;
    const fs::path output = fs::directory_iterator(folder)->path();
    EXPECT_EQ(boxes()[0].message, "合并成功：\n" + output.string()) << name;
    EXPECT_EQ(stream_hashes(output).at("a"), stream_hashes(media().audio).at("a")) << name;
  }
  // A very long path: nested folders with long names, over 1,500 bytes in all.
  fs::path deep = dir();
  for (int i = 0; i < 4; ++i) deep /= long_part + chinese_part + std::to_string(i);
  for (int i = 0; i < 4; ++i) deep /= chinese_part + chinese_part + std::to_string(i);
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 1500u);
  fs::copy_file(media().audio, deep / "a.m4a");
  fs::copy_file(media().video, deep / "v.mp4");
  tcl({"set", "::test::boxes", ""});
  fill((deep / "a.m4a").string(), (deep / "v.mp4").string(), deep.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "完成") << boxes()[0].message;
}

}  // namespace
}  // namespace vantrel::testing
