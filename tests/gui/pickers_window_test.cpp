// The browse buttons and the folder opener on the real window.
#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "gui/window_fixture.hpp"
#include "platform/process.hpp"
#include "support/picker_cases.hpp"

namespace vantrel::testing {
namespace {

using Pickers = WindowTest;

// The dialogs show the media filters' texts as they are written, the first one selected.
TEST_F(Pickers, FileDialogsHaveTheirTitlesAndFiltersInOrder) {
  make_app();
  answer_next_dialog("/media/音频 1.M4A");
  tcl({names.audio_browse, "invoke"});
  answer_next_dialog("/media/clip.weird");  // chosen under "所有文件": taken as it is
  tcl({names.video_browse, "invoke"});
  const auto calls = dialogs();
  // Stops the test here if a dialog is missing, because the checks below index calls[0] and
  // calls[1].
  ASSERT_EQ(calls.size(), 2u);
  // The recorded call is compared word by word. The filter list is a single Tcl word: each filter
  // is a {label patterns} pair, and the patterns need their own braces when there are several,
  // while a lone *.* needs none.
  const std::vector<std::string> audio_call = {
      "tk_getOpenFile",
      "-parent",
      ".",
      "-title",
      "选择音频文件",
      "-filetypes",
      "{音频 {*.aac *.m4a *.mp3 *.wav *.flac *.ogg *.opus *.wma *.ac3}} {所有文件 *.*}",
      "-typevariable",
      names.file_type_var};
  EXPECT_EQ(calls[0], audio_call);
  // Word 0 is the command and option pairs follow, so index 4 is the value of -title and index 6
  // the value of -filetypes.
  EXPECT_EQ(calls[1][4], "选择视频文件");
  EXPECT_EQ(calls[1][6], "{视频 {*.mp4 *.mkv *.mov *.webm *.m4v *.avi *.ts}} {所有文件 *.*}");
  // The first filter is the one selected.
  EXPECT_EQ(interp->get_var(names.file_type_var), "视频");
  EXPECT_EQ(ui->audio_var.get(), "/media/音频 1.M4A");
  EXPECT_EQ(ui->video_var.get(), "/media/clip.weird");
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Pickers, TheFolderDialogMustPickAnExistingFolder) {
  make_app();
  answer_next_dialog("/srv/输出");
  tcl({names.outdir_browse, "invoke"});
  const std::vector<std::string> call = {"tk_chooseDirectory", "-parent",    ".", "-title",
                                         "选择输出目录",       "-mustexist", "1"};
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_EQ(dialogs()[0], call);
  EXPECT_EQ(ui->outdir_var.get(), "/srv/输出");
}

// What a chosen path changes: its field, exactly as the dialog returned it, and for a folder the
// settings file; a cancel changes nothing.
TEST_F(Pickers, AChosenPathFillsItsFieldAsItIsAndOnlyAFolderIsRemembered) {
  make_app();
  // Indexed by the numeric value of c.picker, so the order here must match that enum: 0 audio, 1
  // video, 2 output folder.
  const std::string button_of[] = {names.audio_browse, names.video_browse, names.outdir_browse};
  for (const ChosenCase& c : chosen_cases()) {
    // Each case starts without a settings file, so a folder remembered by an earlier case cannot
    // satisfy the check at the end of the loop.
    fs::remove(config_path());
    // Placeholder values: a field the case does not list as changed must still hold its letter
    // afterwards.
    ui->audio_var.set("a");
    ui->video_var.set("v");
    ui->outdir_var.set("o");
    answer_next_dialog(c.answer);
    tcl({button_of[static_cast<int>(c.picker)], "invoke"});
    EXPECT_EQ(ui->audio_var.get(), c.changes.audio.value_or("a")) << c.answer;
    EXPECT_EQ(ui->video_var.get(), c.changes.video.value_or("v")) << c.answer;
    EXPECT_EQ(ui->outdir_var.get(), c.changes.outdir.value_or("o")) << c.answer;
    EXPECT_EQ(
        fs::exists(config_path()) ? initial_outdir(parse_settings(read_text(config_path()))) : "",
        c.changes.remember.value_or(""))
        << c.answer;
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Pickers, CancellingChangesNothing) {
  make_app();
  ui->audio_var.set("a");
  ui->video_var.set("v");
  ui->outdir_var.set("o");
  for (const std::string& button : {names.audio_browse, names.video_browse, names.outdir_browse}) {
    answer_next_dialog("");
    tcl({button, "invoke"});
  }
  // Shows that each button did open its dialog; otherwise the unchanged fields below would prove
  // nothing.
  EXPECT_EQ(dialogs().size(), 3u);
  EXPECT_EQ(ui->audio_var.get(), "a");
  EXPECT_EQ(ui->video_var.get(), "v");
  EXPECT_EQ(ui->outdir_var.get(), "o");
  EXPECT_FALSE(fs::exists(config_path()));
}

// Zombie children of this process.
int zombies() {
  int count = 0;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Skips entries of /proc that are not processes, and processes that ended after the directory
    // was listed.
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself contain spaces or ')', so parsing
    // starts after the last one. From "12 (a) b) Z 7 ..." this leaves "Z 7 ...", the state and
    // then the parent's id.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == self) ++count;
  }
  return count;
}

class Opener : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    bin_ = dir() / "bin";
    fs::create_directories(bin_);
    record_ = dir() / "opened.txt";
    // Writes the argument count, then each argument on its own line: one argument /a b gives
    // "1\n/a b\n". The mv makes the record appear under its final name only once complete, so
    // opened() cannot read half of it.
    write_script(bin_ / "xdg-open", "printf '%s\\n' \"$#\" \"$@\" > \"" + record_.string() +
                                        ".part\"\nmv \"" + record_.string() + ".part\" \"" +
                                        record_.string() + "\"\n");
    // The system folders stay on PATH because the script itself needs mv.
    set_path(bin_.string() + ":/usr/bin:/bin");
  }
  /// Waits for the fake opener to have run, then lets the window reap it.
  std::string opened() {
    // Polls for at most about 5 seconds, then up to 2 more for the timers; "update" is what lets
    // Tk run those that are due.
    for (int i = 0; i < 500 && !fs::exists(record_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 100 && reap_pending(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      eval("update");
    }
    return read_text(record_);
  }
  // "after info" lists all pending after scripts of the interpreter, so any other timer would
  // count as a pending reap too.
  bool reap_pending() { return tcl({"after", "info"}) != ""; }
  fs::path bin_, record_;
};

TEST_F(Opener, OpensTheTrimmedFolderAndLeavesNoZombie) {
  make_app();
  const fs::path folder = dir() / "输出 目录";
  fs::create_directories(folder);
  ui->outdir_var.set(" \"" + folder.string() + "\" ");
  tcl({names.outdir_open, "invoke"});
  // The leading 1 shows that the space in the folder's name did not split it into two arguments.
  EXPECT_EQ(opened(), "1\n" + folder.string() + "\n");
  EXPECT_TRUE(boxes().empty());
  // Checked only after opened(), which gives the window time to collect the ended child.
  EXPECT_EQ(zombies(), 0);
  EXPECT_FALSE(reap_pending());
  EXPECT_FALSE(fs::exists(config_path()));  // opening never remembers
}

TEST_F(Opener, AFolderNamedLikeAnOptionReachesTheOpenerAsAFolder) {
  make_app();
  fs::create_directories(dir() / "-x");
  const fs::path old = fs::current_path();
  // "-x" is a relative path, so it names the new folder only while dir() is the working directory.
  fs::current_path(dir());
  ui->outdir_var.set("-x");
  tcl({names.outdir_open, "invoke"});
  fs::current_path(old);
  // The ./ prefix keeps the name from being read as an option.
  EXPECT_EQ(opened(), "1\n./-x\n");
}

TEST_F(Opener, ReportsAnEmptyOrMissingFolderAndAnOpenerThatCannotStart) {
  make_app();
  const fs::path file = dir() / "file.txt";
  write_text(file, "x");
  for (const OpenCase& c : open_outdir_failures(file.string(), (dir() / "nowhere").string())) {
    // Empties the recorded boxes so that the count of one below belongs to this case alone.
    tcl({"set", "::test::boxes", ""});
    ui->outdir_var.set(c.field);
    tcl({names.outdir_open, "invoke"});
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].icon, c.notice.kind == Notice::Kind::warning ? "warning" : "error");
    EXPECT_EQ(boxes()[0].title, c.notice.title);
    EXPECT_EQ(boxes()[0].message, c.notice.text);
    EXPECT_EQ(ui->outdir_var.get(), c.field);
  }
  // No case removes the record, so this one check covers the whole loop.
  EXPECT_FALSE(fs::exists(record_));

  tcl({"set", "::test::boxes", ""});
  // The folder to open exists this time, but PATH names only a missing directory, so the failure
  // comes from starting xdg-open.
  set_path((dir() / "nowhere").string());
  ui->outdir_var.set(dir().string());
  tcl({names.outdir_open, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "错误");
  // The system's text for the error, in the locale's language, then its number.
  EXPECT_EQ(boxes()[0].message,
            "无法启动 xdg-open：" + std::string(std::strerror(ENOENT)) + " (errno 2)");
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
}

}  // namespace
}  // namespace vantrel::testing
