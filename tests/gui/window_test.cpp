// The main window: texts, geometry, theme and layout, on the real Tk.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "app/desktop.hpp"
#include "gui/window_fixture.hpp"
#include "gui/x11.hpp"
#include "platform/process.hpp"

extern char** environ;

namespace vantrel::testing {
namespace {

using Window = WindowTest;

TEST_F(Window, ShowsEveryTextAsWritten) {
  make_app();
  eval("update");
  EXPECT_EQ(tcl({"wm", "title", "."}), "Vantrel - 音视频合并");
  EXPECT_EQ(tcl({"winfo", "width", "."}), "700");
  EXPECT_EQ(tcl({"winfo", "height", "."}), "300");
  EXPECT_EQ(tcl({names.content, "cget", "-padding"}), "16");
  const std::vector<std::pair<std::string, std::string>> texts = {
      {names.audio_label, "音频文件："},
      {names.audio_browse, "浏览..."},
      {names.video_label, "视频文件："},
      {names.video_browse, "浏览..."},
      {names.outdir_label, "输出目录："},
      {names.outdir_browse, "浏览..."},
      {names.outdir_open, "打开目录"},
      {names.merge_btn, "开始合并"},
      {names.name_hint, " 输出文件名 = yyyyMMdd_HHmmss.mp4"},
  };
  for (const auto& [widget, text] : texts) EXPECT_EQ(tcl({widget, "cget", "-text"}), text);
  for (const std::string& label : {names.audio_label, names.video_label, names.outdir_label})
    EXPECT_EQ(tcl({label, "cget", "-width"}), "12");
  EXPECT_EQ(tcl({names.status_label, "cget", "-foreground"}), "#555");
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
  EXPECT_EQ(ui->audio_var.get(), "");
  EXPECT_EQ(ui->video_var.get(), "");
  EXPECT_EQ(tcl({ui->merge_btn, "cget", "-state"}), "normal");
  EXPECT_EQ(tcl({ui->audio_entry, "cget", "-textvariable"}), ui->audio_var.name());
  // No key is bound (Enter in a field does nothing), and of the drag only the drop itself is
  // handled: nothing reacts to a drag entering, moving over or leaving.
  for (const std::string& w :
       {ui->audio_entry, ui->video_entry, ui->outdir_entry, std::string(".")})
    EXPECT_EQ(tcl({"bind", w}), "<<Drop:DND_Files>> <<DropTargetTypes>>") << w;
  for (const std::string& w : {names.content, names.audio_row, names.audio_label, names.merge_btn})
    EXPECT_EQ(tcl({"bind", w}), "") << w;
}

TEST_F(Window, GapsAndPaddingAreAsLaidOut) {
  make_app();
  eval("update");
  auto y = [&](const std::string& w) { return std::stoi(tcl({"winfo", "y", w})); };
  auto h = [&](const std::string& w) { return std::stoi(tcl({"winfo", "height", w})); };
  EXPECT_EQ(y(names.audio_row), 16);
  EXPECT_EQ(y(names.video_row) - (y(names.audio_row) + h(names.audio_row)), 10);
  EXPECT_EQ(y(names.outdir_row) - (y(names.video_row) + h(names.video_row)), 10);
  EXPECT_EQ(y(names.actions_row) - (y(names.outdir_row) + h(names.outdir_row)), 10);
  EXPECT_EQ(y(names.status_label) - (y(names.actions_row) + h(names.actions_row)), 12);
  auto x = [&](const std::string& w) { return std::stoi(tcl({"winfo", "x", w})); };
  auto w = [&](const std::string& w) { return std::stoi(tcl({"winfo", "width", w})); };
  EXPECT_EQ(x(names.audio_browse) - (x(ui->audio_entry) + w(ui->audio_entry)), 8);
  EXPECT_EQ(x(names.outdir_open) - (x(names.outdir_browse) + w(names.outdir_browse)), 8);
  EXPECT_EQ(x(names.name_hint) - (x(ui->merge_btn) + w(ui->merge_btn)), 12);
}

TEST_F(Window, WideningGrowsOnlyTheFieldsAndTheStatusLine) {
  make_app();
  eval("update");
  const std::vector<std::string> grow = {names.audio_entry, names.video_entry, names.outdir_entry,
                                         names.status_label};
  const std::vector<std::string> keep = {names.audio_label, names.audio_browse, names.outdir_open,
                                         names.merge_btn, names.name_hint};
  auto width = [&](const std::string& w) { return std::stoi(tcl({"winfo", "width", w})); };
  std::vector<int> before_grow, before_keep;
  for (const auto& w : grow) before_grow.push_back(width(w));
  for (const auto& w : keep) before_keep.push_back(width(w));
  const int status_y = std::stoi(tcl({"winfo", "y", names.status_label}));

  tcl({"wm", "geometry", ".", "1000x500"});
  eval("update");
  for (std::size_t i = 0; i < grow.size(); ++i) EXPECT_EQ(width(grow[i]), before_grow[i] + 300);
  for (std::size_t i = 0; i < keep.size(); ++i) EXPECT_EQ(width(keep[i]), before_keep[i]);
  // Height beyond the rows stays empty below the status line.
  EXPECT_EQ(std::stoi(tcl({"winfo", "y", names.status_label})), status_y);
}

// The window keeps the toolkit's own limits: no minimum or maximum size of its own, and resizable
// both ways.
TEST_F(Window, HasNoMinimumOrMaximumSizeOfItsOwn) {
  eval("toplevel .plain");
  const std::string plain_min = tcl({"wm", "minsize", ".plain"});
  const std::string plain_max = tcl({"wm", "maxsize", ".plain"});
  eval("destroy .plain");
  make_app();
  eval("update");
  EXPECT_EQ(tcl({"wm", "minsize", "."}), plain_min);
  EXPECT_EQ(tcl({"wm", "maxsize", "."}), plain_max);
  EXPECT_EQ(tcl({"wm", "resizable", "."}), "1 1");
  tcl({"wm", "geometry", ".", "120x80"});
  eval("update");
  EXPECT_EQ(tcl({"winfo", "width", "."}), "120");
  EXPECT_EQ(tcl({"winfo", "height", "."}), "80");
}

TEST_F(Window, ThemeChoicePrefersVistaThenClam) {
  choose_theme(*interp);
  EXPECT_EQ(tcl({"ttk::style", "theme", "use"}), "clam");
  eval("ttk::style theme create vista -parent clam");
  choose_theme(*interp);
  EXPECT_EQ(tcl({"ttk::style", "theme", "use"}), "vista");
}

TEST_F(Window, ThemeChoiceKeepsTheDefaultWhenNeitherIsOfferedOrTheQueryFails) {
  // The toolkit here always has clam; the query is replaced to show a toolkit without it.
  eval(R"(rename ttk::style ::test::real_style
          proc ttk::style {args} {
            if {$args eq "theme names"} { return {default alt} }
            ::test::real_style {*}$args
          })");
  const std::string before = tcl({"ttk::style", "theme", "use"});
  choose_theme(*interp);
  EXPECT_EQ(tcl({"ttk::style", "theme", "use"}), before);
  eval(R"(proc ttk::style {args} {
            if {$args eq "theme names"} { error "no themes" }
            ::test::real_style {*}$args
          })");
  choose_theme(*interp);
  make_app();
  EXPECT_EQ(tcl({"ttk::style", "theme", "use"}), before);
}

// The hexadecimal digits of the bytes of `text`.
std::string hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// Tcl itself is asked, with nothing but ASCII crossing between it and the program: what the
// program sets is what Tcl holds (its UTF-8 bytes, as Tcl encodes them), and what Tcl puts into a
// field (from escapes in a script) is what the program reads.
TEST_F(Window, TextsInAnyScriptCrossTheToolkitIntact) {
  make_app();
  const std::string path = "/tmp/音频 😀 𝄞/\u00e9\u0301 «x».m4a";
  ui->audio_var.set(path);
  EXPECT_EQ(eval("binary encode hex [encoding convertto utf-8 $" + ui->audio_var.name() + "]"),
            hex(path));
  // Tcl 8.6 holds a character beyond U+FFFF as a pair of surrogates.
  eval(ui->video_entry +
       " insert 0 \"/tmp/\\u97f3\\u9891 \\ud83d\\ude00 \\ud834\\udd1e/\\u00e9\\u0301 "
       "\\u00abx\\u00bb.m4a\"");
  EXPECT_EQ(ui->video_var.get(), path);
}

TEST(Startup, WithoutADisplayPrintsTheReasonAndExitsWithStatusOne) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  const auto r = run_captured({.args = {VANTREL_GUI}});
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 1);
  EXPECT_NE(r->err.find("display"), std::string::npos) << r->err;
}

// Closing the window ends the program; nothing is written at exit: no settings file appears, and
// one that is there stays as it was.
TEST(Closing, TheWindowEndsTheProgramAndWritesNothing) {
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel closing 关闭 " + std::to_string(::getpid()));
  for (const bool with_settings : {false, true}) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(VANTREL_GUI, folder / "vantrel_gui");
    const fs::path config = folder / settings_file_name;
    const std::string saved = "{\"keep\": 1, \"outdir\": \"/x\"}";
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    if (with_settings) {
      write_text(config, saved);
      fs::last_write_time(config, long_ago);
    }
    std::string program = (folder / "vantrel_gui").string();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // The test's X server is its own: the program it started owns every window of the class.
    const auto found = run_captured(
        {.args = {"timeout", "20", "xdotool", "search", "--sync", "--class", "^Vantrel$"},
         .search = SearchPath::yes});
    ASSERT_TRUE(found && found->exit_code == 0) << (found ? found->err : "");
    for (std::istringstream ids(found->out); !ids.eof();) {
      unsigned long id = 0;
      if (ids >> id) ask_to_close(id);
    }
    int status = -1;
    for (int i = 0; i < 1000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFEXITED(status)) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    if (with_settings) {
      EXPECT_EQ(names, (std::vector<std::string>{"vantrel_gui", std::string(settings_file_name)}));
      EXPECT_EQ(read_text(config), saved);
      EXPECT_EQ(fs::last_write_time(config), long_ago);
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"vantrel_gui"});
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vantrel::testing
