// Drops on the real window: the routing of every target, drops delivered through tkdnd's own X11
// drop handling, and the window without tkdnd.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "gui/window_fixture.hpp"
#include "input/drop_list.hpp"
#include "input/drop_targets.hpp"
#include "support/drop_cases.hpp"
#include "support/made_locale.hpp"
#include "tk/lists.hpp"

extern char** environ;

namespace vantrel::testing {
namespace {

class Drops : public WindowTest {
 protected:
  void TearDown() override {
    commands_.clear();
    WindowTest::TearDown();
  }
  void SetUp() override {
    WindowTest::SetUp();
    folder_ = dir() / "输出 目录";
    mp3_folder_ = dir() / "folder.mp3";
    fs::create_directories(folder_);
    fs::create_directories(mp3_folder_);
    make_app();
    ASSERT_EQ(DnD_AVAILABLE, DropSource::tkdnd);
  }
  /// The drop string tkdnd hands over: the dropped paths as a Tcl list.
  std::string drop_string(const std::vector<std::string>& paths) {
    std::vector<std::string> words = {"list"};
    words.insert(words.end(), paths.begin(), paths.end());
    return tcl(words);
  }
  std::string remembered() {
    return fs::exists(config_path()) ? initial_outdir(parse_settings(read_text(config_path())))
                                     : "<none>";
  }
  /// Runs the shared drop cases on the window itself, or on the fields.
  void expect_drop_cases(bool on_the_window);
  /// How the source hands its data over (xdnd_source's step), and its URIs as it writes them.
  struct Handing {
    std::string step = "never";
    /// Whether the URIs are escaped as GTK and Qt write them, or as Xfe does ("%" alone).
    bool escaped = true;
    /// Run once the window has answered the drag's position.
    std::function<void()> once_answered = {};
  };
  std::string drop_from_source(const std::string& widget, int x, int y,
                               const std::vector<std::string>& paths, const Handing& handing);
  std::string drop_from_source(const std::string& widget, int x, int y,
                               const std::vector<std::string>& paths) {
    return drop_from_source(widget, x, y, paths, Handing{});
  }
  fs::path folder_, mp3_folder_;
  std::vector<std::unique_ptr<tk::Command>> commands_;
};

// The drop cases with `target` (the window, or a field), each sent to its widget as tkdnd sends
// it: the fields afterwards and what the settings file remembers.
void Drops::expect_drop_cases(bool on_the_window) {
  const std::string widget_of[] = {ui->audio_entry, ui->video_entry, ui->outdir_entry, "."};
  for (const DropCase& c : drop_cases(folder_.string(), mp3_folder_.string())) {
    if ((c.target == DropKind::any) != on_the_window) continue;
    fs::remove(config_path());
    ui->audio_var.set(c.before.audio);
    ui->video_var.set(c.before.video);
    ui->outdir_var.set(c.before.outdir);
    EXPECT_EQ(
        tcl({names.drop_command, widget_of[static_cast<int>(c.target)], drop_string(c.items)}),
        "copy");
    EXPECT_EQ(ui->audio_var.get(), c.after.audio) << c.what;
    EXPECT_EQ(ui->video_var.get(), c.after.video) << c.what;
    EXPECT_EQ(ui->outdir_var.get(), c.after.outdir) << c.what;
    EXPECT_EQ(remembered(), c.remembered.empty() ? "<none>" : c.remembered) << c.what;
  }
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
}

TEST_F(Drops, TheWindowSortsItemsByKindThenFillsEmptyFieldsByPosition) {
  expect_drop_cases(true);
}

TEST_F(Drops, EachFieldTakesItsOwnDropsAndReplacesItsText) {
  expect_drop_cases(false);
}

// A folder whose settings cannot be written (the settings file's name is taken by a folder) still
// goes into the field, silently, and is kept for the rest of the run.
TEST_F(Drops, ADroppedFolderStaysInItsFieldWhenTheSettingsCannotBeWritten) {
  fs::create_directories(config_path());
  tcl({names.drop_command, ui->outdir_entry, drop_string({folder_.string()})});
  EXPECT_EQ(ui->outdir_var.get(), folder_.string());
  EXPECT_TRUE(fs::is_directory(config_path()));
  ui->outdir_var.set("");
  tcl({names.drop_command, ".", drop_string({mp3_folder_.string()})});
  EXPECT_EQ(ui->outdir_var.get(), mp3_folder_.string());
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
}

// Percent-encodes a path into a file URI, as file managers do.
std::string file_uri(const std::string& path) {
  std::string uri = "file://";
  static const char hex[] = "0123456789ABCDEF";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// A drop delivered as the X server would: this process owns the XdndSelection with a
// text/uri-list, and tkdnd's own enter, position and drop handlers run with root coordinates.
class RealDrops : public Drops {
 protected:
  void SetUp() override {
    Drops::SetUp();
    eval(R"(
      toplevel .source
      wm withdraw .source
      proc ::test::uri_list {offset max} {
        string range $::test::uris $offset [expr {$offset + $max - 1}]
      }
      selection handle -selection XdndSelection -type text/uri-list .source ::test::uri_list
      update)");
  }
  /// Drags `paths` to the point (x, y) of `widget` and drops them. Returns the position and drop
  /// handlers' answers.
  std::string drop_at(const std::vector<std::string>& paths, const std::string& widget, int x,
                      int y) {
    std::string uris;
    for (const std::string& p : paths) uris += file_uri(p) + "\r\n";
    interp->set_var("::test::uris", uris);
    const int root_x = std::stoi(tcl({"winfo", "rootx", widget})) + x;
    const int root_y = std::stoi(tcl({"winfo", "rooty", widget})) + y;
    tcl({"selection", "own", "-selection", "XdndSelection", ".source"});
    const std::string source = tcl({"winfo", "id", ".source"});
    // The X11 side names the toplevel's direct child under the pointer as the target.
    tcl({"tkdnd::xdnd::_HandleXdndEnter", names.content, source, "text/uri-list"});
    const std::string position = tcl({"tkdnd::xdnd::_HandleXdndPosition", names.content,
                                      std::to_string(root_x), std::to_string(root_y), source});
    const std::string drop = tcl({"tkdnd::xdnd::_HandleXdndDrop", "0"});
    return position + " " + drop;
  }
  void clear() {
    ui->audio_var.set("");
    ui->video_var.set("");
    ui->outdir_var.set("");
  }
};

TEST_F(RealDrops, ReachTheFieldUnderThePointerWithNamesIntact) {
  const std::string chinese = (dir() / "音频 轨道.m4a").string();
  const std::string spaced = (dir() / "my clip (1) 100%.mp4").string();
  auto middle = [&](const std::string& w, char axis) {
    return std::stoi(tcl({"winfo", axis == 'x' ? "width" : "height", w})) / 2;
  };
  const std::string entries[] = {ui->audio_entry, ui->video_entry};
  for (const std::string& entry : entries) {
    clear();
    EXPECT_EQ(drop_at({spaced, chinese}, entry, middle(entry, 'x'), middle(entry, 'y')),
              "copy copy");
    const std::string& field = entry == ui->audio_entry ? ui->audio_var.get() : ui->video_var.get();
    EXPECT_EQ(field, spaced) << entry;
  }
  clear();
  drop_at({chinese, folder_.string()}, ui->outdir_entry, 5, 5);
  EXPECT_EQ(ui->outdir_var.get(), folder_.string());
  EXPECT_EQ(remembered(), folder_.string());
}

TEST_F(RealDrops, ElsewhereInTheWindowTheyAreSortedIntoTheFields) {
  const std::string chinese = (dir() / "音频 轨道.m4a").string();
  const std::string spaced = (dir() / "my clip.mp4").string();
  // Over a row label, over the hint beside the merge button, and over the empty space below.
  const std::pair<std::string, std::pair<int, int>> places[] = {
      {names.audio_label, {5, 5}},
      {names.name_hint, {5, 5}},
      {".", {350, 285}},
  };
  for (const auto& [widget, point] : places) {
    clear();
    EXPECT_EQ(drop_at({spaced, chinese}, widget, point.first, point.second), "copy copy");
    EXPECT_EQ(ui->audio_var.get(), chinese) << widget;
    EXPECT_EQ(ui->video_var.get(), spaced) << widget;
  }
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
}

// A drag from another program: a wish process offers percent-encoded file URIs as file managers
// do, and xdotool drags them with the X server's real pointer onto the audio field.
pid_t spawn_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Drags the files of `paths` from a wish process onto the point (x, y) of the screen, with the X
// server's real pointer, while this window goes on handling the drag's messages. Returns when the
// audio field has changed or the drag has ended. With `while_dragging`, that runs as the drag
// starts, and the window's events are handled for two seconds more after the drag. The file
// "drag done" in `dir` appears once the pointer has been let go.
void drag_from_another_program(tk::Interp& interp, const Ui& ui, const fs::path& dir,
                               const std::vector<std::string>& paths, int x, int y,
                               const std::function<void()>& while_dragging = {}) {
  // The URIs stay out of the script's binding text: tkdnd rewrites %-sequences there.
  std::string uris;
  for (const std::string& p : paths) uris += file_uri(p) + "\n";
  write_text(dir / "uris.txt", uris);
  const fs::path ready = dir / "source ready";
  fs::remove(ready);
  const pid_t source =
      spawn_process({"wish", DRAG_SOURCE_TCL, (dir / "uris.txt").string(), ready.string()});
  ASSERT_GT(source, 0) << "wish could not be started";
  for (int i = 0; i < 500 && !fs::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ready));
  interp.check({"update"});

  // Once the pointer is let go, "drag done" appears in `dir`.
  fs::remove(dir / "drag done");
  std::vector<std::string> drag = {"sh",
                                   "-c",
                                   "xdotool \"$@\" && : > \"$0\"",
                                   (dir / "drag done").string(),
                                   "mousemove",
                                   "100",
                                   "470",
                                   "mousedown",
                                   "1"};
  for (int step = 1; step <= 8; ++step) {
    drag.insert(drag.end(), {"mousemove", std::to_string(100 + (x - 100) * step / 8),
                             std::to_string(470 + (y - 470) * step / 8), "sleep", "0.1"});
  }
  drag.insert(drag.end(), {"sleep", "0.3", "mouseup", "1"});
  const pid_t xdotool = spawn_process(drag);
  ASSERT_GT(xdotool, 0) << "xdotool could not be started";
  if (while_dragging) while_dragging();
  int status = 0;
  bool done = false;
  const int more = while_dragging ? 200 : 0;
  for (int i = 0; i < 1000 + more && (ui.audio_var.get().empty() || !done || i < more); ++i) {
    interp.check({"update"});
    done = done || ::waitpid(xdotool, &status, WNOHANG) == xdotool;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!done) ::kill(xdotool, SIGKILL), ::waitpid(xdotool, &status, 0);
  ::kill(source, SIGTERM);
  ::waitpid(source, &status, 0);
}

TEST_F(Drops, ADragFromAnotherProgramReachesTheFieldWithItsNamesIntact) {
  const std::string chinese = (dir() / "音频 轨道.m4a").string();
  const std::string spaced = (dir() / "my clip (1).mp4").string();
  eval("update");
  const int x = std::stoi(tcl({"winfo", "rootx", ui->audio_entry})) + 40;
  const int y = std::stoi(tcl({"winfo", "rooty", ui->audio_entry})) + 5;
  drag_from_another_program(*interp, *ui, dir(), {chinese, spaced}, x, y);
  EXPECT_EQ(ui->audio_var.get(), chinese);
  EXPECT_EQ(ui->video_var.get(), "");
}

// The tkdnd the one-file program carries is loaded from memory: no file is made in the temporary
// folder (which others may write, and which may not allow executing), its shared object is mapped
// from a memory file, and a drag from another program reaches the field.
TEST_F(Drops, ADragFromAnotherProgramReachesATkdndLoadedFromMemory) {
  const fs::path temporary = dir() / "shared temporary folder";
  fs::create_directories(temporary);
  fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
  const ScopedEnv tmpdir("TMPDIR", temporary.string());
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, temporary.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  restart_window(Dnd::carried);
  ASSERT_EQ(DnD_AVAILABLE, DropSource::tkdnd);
  make_app();
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
  alignas(inotify_event) char events[4096];
  const ssize_t n = ::read(watch, events, sizeof events);
  EXPECT_EQ(n, -1) << "a file was made in the temporary folder: "
                   << (n > 0 ? reinterpret_cast<inotify_event*>(events)->name : "");
  ::close(watch);
  EXPECT_TRUE(fs::is_empty(temporary));
  const std::string maps = read_text("/proc/self/maps");
  EXPECT_NE(maps.find("/memfd:libtkdnd"), std::string::npos) << "tkdnd is not mapped from memory";
  // Where the kernel refuses executable memory files (vm.memfd_noexec = 2, as the test is run in a
  // process namespace of its own too), it does so indeed: the memory file is no executable one.
  if (read_text("/proc/sys/vm/memfd_noexec").rfind("2", 0) == 0) {
    const int exec_file = ::memfd_create("exec", MFD_CLOEXEC | 0x0010U /* MFD_EXEC */);
    EXPECT_TRUE(exec_file < 0 && errno == EACCES) << "an executable memory file was made";
    if (exec_file >= 0) ::close(exec_file);
  }
  EXPECT_NE(tcl({"package", "ifneeded", "tkdnd", tcl({"package", "present", "tkdnd"})})
                .find("vantrel carried tkdnd"),
            std::string::npos);

  const std::string chinese = (dir() / "音频 轨道.m4a").string();
  eval("update");
  const int x = std::stoi(tcl({"winfo", "rootx", ui->audio_entry})) + 40;
  const int y = std::stoi(tcl({"winfo", "rooty", ui->audio_entry})) + 5;
  drag_from_another_program(*interp, *ui, dir(), {chinese}, x, y);
  EXPECT_EQ(ui->audio_var.get(), chinese);
}

// A drag source that quits or crashes during a drop (a file manager's transient window, say)
// leaves the window running and answering, with no error shown, whichever step it vanished at:
// the window still answers it there (reads its list of types, sends it XdndStatus or
// XdndFinished), and the X server reports each of those as an error about a window that is gone.
// A source that stays to the end then delivers its drop as ever.
TEST_F(Drops, ADropWhoseSourceVanishesAtAnyStepLeavesTheWindowRunning) {
  const std::string audio = (dir() / "音频 轨道.m4a").string();
  // An error that reached the event loop would open Tk's error dialog (which waits for a click);
  // it is recorded instead.
  eval("set ::background_errors {}; proc bgerror {message} {lappend ::background_errors $message}");
  eval("update");
  const std::string window = tcl({"winfo", "id", "."});
  const std::string x = std::to_string(std::stoi(tcl({"winfo", "rootx", ui->audio_entry})) + 40);
  const std::string y = std::to_string(std::stoi(tcl({"winfo", "rooty", ui->audio_entry})) + 5);
  for (const std::string step :
       {"after-enter", "after-position", "after-drop", "before-finished", "never"}) {
    ui->audio_var.set("");
    const pid_t source = spawn_process({XDND_SOURCE, window, x, y, step, file_uri(audio)});
    ASSERT_GT(source, 0);
    // The window takes the drop's messages, and the errors they bring, until the source has
    // ended and half a second more.
    int status = 0, after = 0;
    bool ended = false;
    for (int i = 0; i < 1500 && after < 50; ++i) {
      interp->check({"update"});
      ended = ended || ::waitpid(source, &status, WNOHANG) == source;
      if (ended) ++after;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) ::kill(source, SIGKILL), ::waitpid(source, &status, 0);
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << step;
    EXPECT_EQ(interp->get_var("background_errors"), "") << step;
    EXPECT_TRUE(boxes().empty()) << step;
    if (step == "never") {
      EXPECT_EQ(ui->audio_var.get(), audio);
    }
  }
  // Still answering: the fields take typing, and the status line is as it was.
  tcl({ui->video_entry, "insert", "0", "typed.mp4"});
  EXPECT_EQ(ui->video_var.get(), "typed.mp4");
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
}

// A merge holds the event loop: a drop that arrives meanwhile is not handled, then or later.
TEST_F(Drops, ADropWhileAMergeHoldsTheEventLoopIsNotHandled) {
  const fs::path bin = dir() / "fake bin";
  fs::create_directories(bin);
  // The tool runs until the drag is over: the merge holds the event loop all through the drop.
  write_fake_ffmpeg(bin / "ffmpeg", "i=0\nwhile [ ! -e '" + (dir() / "drag done").string() +
                                        "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                        "echo slow failure >&2\nexit 1\n");
  set_path(bin.string() + ":/usr/bin:/bin");
  const std::string audio = (dir() / "a.m4a").string(), video = (dir() / "v.mp4").string();
  write_text(audio, "a");
  write_text(video, "v");
  ui->audio_var.set(audio);
  ui->video_var.set(video);
  ui->outdir_var.set(folder_.string());
  eval("update");
  const int x = std::stoi(tcl({"winfo", "rootx", ui->outdir_entry})) + 40;
  const int y = std::stoi(tcl({"winfo", "rooty", ui->outdir_entry})) + 5;
  drag_from_another_program(*interp, *ui, dir(), {mp3_folder_.string()}, x, y, [&] {
    tcl({ui->merge_btn, "invoke"});
  });
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].message, "slow failure");
  EXPECT_EQ(ui->outdir_var.get(), folder_.string());
  EXPECT_EQ(ui->audio_var.get(), audio);
  EXPECT_EQ(remembered(), "<none>");
}

// A drop from the suite's own XDND source, which shows a drag icon under the pointer as GTK's file
// managers and the browsers do, at the point (x, y) of `widget`, of the files' URIs. The window's
// events are handled here until the source has ended. Returns what the source printed of the
// window's answers.
std::string Drops::drop_from_source(const std::string& widget, int x, int y,
                                    const std::vector<std::string>& paths, const Handing& handing) {
  const std::string root_x = std::to_string(std::stoi(tcl({"winfo", "rootx", widget})) + x);
  const std::string root_y = std::to_string(std::stoi(tcl({"winfo", "rooty", widget})) + y);
  std::vector<std::string> args = {XDND_SOURCE, tcl({"winfo", "id", "."}), root_x, root_y,
                                   handing.step};
  // Unescaped as Xfe writes them: "%" alone is escaped.
  const auto as_xfe_writes = [](const std::string& path) {
    std::string uri = "file://";
    for (const char c : path) uri += c == '%' ? std::string("%25") : std::string(1, c);
    return uri;
  };
  for (const std::string& p : paths)
    args.push_back(handing.escaped ? file_uri(p) : as_xfe_writes(p));
  const fs::path answers = dir() / "source answers";
  fs::remove(answers);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, answers.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t source = -1;
  const int spawned = ::posix_spawn(&source, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "<not started>";
  int status = 0;
  bool ended = false;
  bool answered = false;
  for (int i = 0; i < 1500 && !ended; ++i) {
    if (handing.once_answered && !answered && read_text(answers).find("status") == 0) {
      answered = true;
      handing.once_answered();
    }
    interp->check({"update"});
    ended = ::waitpid(source, &status, WNOHANG) == source;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) ::kill(source, SIGKILL), ::waitpid(source, &status, 0);
  interp->check({"update"});
  return read_text(answers);
}

// Whatever window lies on top of the screen at the pointer (the source's drag icon here), a drop
// lands on the field under it, and elsewhere in the window (a row's label, the status line, the
// free area below the rows) it is sorted into the fields.
TEST_F(Drops, ADragIconUnderThePointerLeavesEveryDropWhereItWasAimed) {
  const std::string audio = (dir() / "音频 轨道.m4a").string(),
                    video = (dir() / "clip #1.mp4").string();
  eval("update");
  const struct {
    std::string widget;
    int x, y;
    std::vector<std::string> paths;
    FieldTexts after;
  } cases[] = {
      {names.audio_entry, 40, 5, {video, audio}, {video, "", ""}},
      {names.video_entry, 40, 5, {audio, video}, {"", audio, ""}},
      {names.outdir_entry, 40, 5, {audio, folder_.string()}, {"", "", folder_.string()}},
      {names.audio_label, 5, 5, {video, audio}, {audio, video, ""}},
      {names.status_label, 5, 5, {video, audio}, {audio, video, ""}},
      {".", 350, 285, {video, audio, folder_.string()}, {audio, video, folder_.string()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widget);
    ui->audio_var.set("");
    ui->video_var.set("");
    ui->outdir_var.set("");
    EXPECT_EQ(drop_from_source(c.widget, c.x, c.y, c.paths),
              "status accept\nfinished XdndActionCopy\n");
    EXPECT_EQ(ui->audio_var.get(), c.after.audio);
    EXPECT_EQ(ui->video_var.get(), c.after.video);
    EXPECT_EQ(ui->outdir_var.get(), c.after.outdir);
  }
  EXPECT_EQ(remembered(), folder_.string());
}

// Each drop takes its own data or none, however the source hands them over: as the compositors'
// bridges from Wayland do (the drag's XdndLeave and an EnterNotify right after the drop, the data
// a little later), in chunks, with the names unescaped as Xfe writes them, or too late, after the
// window has given up and refused the drop; and the drop after a late one still takes its own.
TEST_F(Drops, EveryDropTakesItsOwnDataHoweverItsSourceHandsThemOver) {
  const std::string audio = (dir() / "xfe 1" / "音频 #1 😀.m4a").string(),
                    video = (dir() / "clip %20 #2.mp4").string(),
                    late = (dir() / "late.m4a").string(), next = (dir() / "next.m4a").string();
  eval("set ::background_errors {}; proc bgerror {message} {lappend ::background_errors $message}");
  eval("update");
  const std::string taken = "status accept\nfinished XdndActionCopy\n",
                    refused = "status accept\nfinished none\n";
  const struct {
    std::string widget;
    int x, y;
    std::vector<std::string> paths;
    Handing handing;
    std::string answers;
    FieldTexts after;
  } drops[] = {
      {names.audio_entry, 40, 5, {audio, video}, {"bridge"}, taken, {audio, "", ""}},
      {names.video_entry, 40, 5, {video}, {"bridge", false}, taken, {audio, video, ""}},
      {names.audio_entry, 40, 5, {audio}, {"never", false}, taken, {audio, video, ""}},
      {".", 350, 285, {video, audio}, {"incr"}, taken, {audio, video, ""}},
      {names.audio_entry, 40, 5, {late}, {"late"}, refused, {audio, video, ""}},
      {names.audio_entry, 40, 5, {next}, {"never"}, taken, {next, video, ""}},
      {names.video_entry, 40, 5, {video}, {"bridge"}, taken, {next, video, ""}},
  };
  for (const auto& d : drops) {
    SCOPED_TRACE(d.handing.step + (d.handing.escaped ? "" : " unescaped") + " onto " + d.widget);
    if (d.widget == ".") ui->audio_var.set(""), ui->video_var.set("");
    EXPECT_EQ(drop_from_source(d.widget, d.x, d.y, d.paths, d.handing), d.answers);
    EXPECT_EQ(ui->audio_var.get(), d.after.audio);
    EXPECT_EQ(ui->video_var.get(), d.after.video);
    EXPECT_EQ(ui->outdir_var.get(), d.after.outdir);
  }
  EXPECT_EQ(interp->get_var("background_errors"), "");
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(ui->status_var.get(), "就绪。（已启用拖放）");
}

// While a box is up (a failed check's, the "完成" of a merge), a drop is refused as a click is: the
// source is told so at once, and neither the fields behind the box nor the settings change.
TEST_F(Drops, ADropWhileABoxIsUpIsRefusedAndChangesNothing) {
  const fs::path bin = dir() / "fake bin";
  fs::create_directories(bin);
  write_fake_ffmpeg(bin / "ffmpeg", "for a; do out=$a; done\necho merged > \"$out\"\n");
  set_path(bin.string() + ":/usr/bin:/bin");
  const std::string audio = (dir() / "a.m4a").string(), video = (dir() / "v.mp4").string();
  write_text(audio, "a");
  write_text(video, "v");
  // The box as the toolkit shows it on X11, modal; while it is up, the drops run, and then it is
  // dismissed.
  eval(
      "rename tk_messageBox ::test::record_box\n"
      "proc tk_messageBox {args} {\n"
      "  ::test::record_box {*}$args\n"
      "  after 100 ::test::drops_under_the_box\n"
      "  return [::tk::MessageBox {*}$args]\n"
      "}");
  const std::string folder = folder_.string();
  eval("update");
  std::vector<std::string> answers;
  interp->set_var("::test::answers_under_box", "");
  // The drops under the box, one a field, each answered before the next.
  commands_.push_back(std::make_unique<tk::Command>(
      *interp, "::test::drops_under_the_box", [&](const std::vector<std::string>&) {
        answers.push_back(drop_from_source(names.audio_entry, 40, 5, {video}));
        answers.push_back(drop_from_source(names.outdir_entry, 40, 5, {folder}));
        answers.push_back(drop_from_source(".", 350, 285, {audio, video}));
        eval("set ::tk::Priv(button) ok");
        return std::string();
      }));
  // A failed check: the audio field is empty.
  ui->video_var.set(video);
  ui->outdir_var.set("");
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].message, "请选择有效的音频文件。");
  EXPECT_EQ(ui->audio_var.get(), "");
  EXPECT_EQ(ui->video_var.get(), video);
  EXPECT_EQ(ui->outdir_var.get(), "");
  // A merge that succeeds: the box "完成" is up, and once it is dismissed the input fields empty
  // as ever, the output folder stays what it was, and nothing is remembered.
  const fs::path out = dir() / "out";
  fs::create_directories(out);
  ui->audio_var.set(audio);
  ui->outdir_var.set(out.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1].title, "完成");
  EXPECT_EQ(ui->audio_var.get(), "");
  EXPECT_EQ(ui->video_var.get(), "");
  EXPECT_EQ(ui->outdir_var.get(), out.string());
  ASSERT_EQ(answers.size(), 6u);
  for (const std::string& a : answers) EXPECT_EQ(a, "status refuse\nfinished none\n");
  EXPECT_EQ(remembered(), "<none>");
  // Once the box is gone, drops are taken again.
  EXPECT_EQ(drop_from_source(names.audio_entry, 40, 5, {video}),
            "status accept\nfinished XdndActionCopy\n");
  EXPECT_EQ(ui->audio_var.get(), video);
}

// A box that opens after the drag's last position was taken, before its drop (a check's box,
// started by a key while the drag was on its way): the drop itself is refused.
TEST_F(Drops, ADropIsRefusedWhenABoxOpensAfterItsLastPosition) {
  const std::string video = (dir() / "v.mp4").string();
  write_text(video, "v");
  interp->set_var("::test::answers", (dir() / "source answers").string());
  // The box as the toolkit shows it on X11, modal, dismissed once the source has its answer.
  eval(
      "rename tk_messageBox ::test::record_box\n"
      "proc tk_messageBox {args} {\n"
      "  ::test::record_box {*}$args\n"
      "  after 20 ::test::dismiss_once_answered\n"
      "  return [::tk::MessageBox {*}$args]\n"
      "}\n"
      "proc ::test::dismiss_once_answered {} {\n"
      "  set f [open $::test::answers]; set t [read $f]; close $f\n"
      "  if {[string match *finished* $t]} {set ::tk::Priv(button) ok; return}\n"
      "  after 20 ::test::dismiss_once_answered\n"
      "}");
  eval("update");
  // The audio field is empty: the check's box opens.
  ui->video_var.set(video);
  Handing handing{"box"};
  handing.once_answered = [&] { eval("after idle {" + ui->merge_btn + " invoke}"); };
  EXPECT_EQ(drop_from_source(names.audio_entry, 40, 5, {video}, handing),
            "status accept\nfinished none\n");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].message, "请选择有效的音频文件。");
  EXPECT_EQ(ui->audio_var.get(), "");
  EXPECT_EQ(ui->video_var.get(), video);
}

// A box that fails to show is not up: drops are taken as before.
TEST_F(Drops, ABoxThatFailsToShowLeavesDropsTaken) {
  const std::string video = (dir() / "v.mp4").string();
  write_text(video, "v");
  eval("proc tk_messageBox {args} {error {no box here}}");
  ui->video_var.set(video);
  (void)interp->call({ui->merge_btn, "invoke"});
  eval("update");
  EXPECT_EQ(drop_from_source(names.audio_entry, 40, 5, {video}),
            "status accept\nfinished XdndActionCopy\n");
  EXPECT_EQ(ui->audio_var.get(), video);
}

// A name that ends in white space is a name of its own: dropped, it stays that file, not the one
// whose name lacks the space.
TEST_F(Drops, ADroppedNameThatEndsInWhiteSpaceStaysThatFile) {
  const std::string spaced = (dir() / "song.mp3 ").string(), plain = (dir() / "song.mp3").string();
  write_text(spaced, "the dropped one");
  write_text(plain, "another file");
  eval("update");
  const int x = std::stoi(tcl({"winfo", "rootx", ui->audio_entry})) + 40;
  const int y = std::stoi(tcl({"winfo", "rooty", ui->audio_entry})) + 5;
  drag_from_another_program(*interp, *ui, dir(), {spaced}, x, y);
  EXPECT_EQ(ui->audio_var.get(), spaced);
}

// Under a locale whose encoding is not UTF-8 the file manager offers the names' GBK bytes, which
// tkdnd 2.6 hands over one character a byte: they are read as GBK, so the fields hold the names
// and a dropped Chinese folder is taken and remembered.
TEST_F(Drops, ChineseNamesDroppedUnderAGbkLocaleArriveIntact) {
  // An ASCII base folder, so that only the names below are in GBK on disk.
  const fs::path base =
      fs::temp_directory_path() / ("vantrel_gbk_drop_" + std::to_string(::getpid()));
  fs::remove_all(base);
  // "中文 目录", "音频.m4a", "视频.mp4" as GBK bytes.
  const std::string folder = (base / "\xd6\xd0\xce\xc4 \xc4\xbf\xc2\xbc").string();
  fs::create_directories(folder);
  write_text(folder + "/\xd2\xf4\xc6\xb5.m4a", "a");
  write_text(folder + "/\xca\xd3\xc6\xb5.mp4", "v");
  const std::string folder_utf8 = (base / "中文 目录").string();
  fs::create_directories(base / "program");
  restart_window();
  std::string audio, video, outdir, saved;
  {
    GbkLocale gbk(base / "locales");
    ASSERT_TRUE(gbk.ok()) << gbk.failure();
    make_app(base / "program");
    eval("update");
    const int x = std::stoi(tcl({"winfo", "rootx", "."})) + 350;
    const int y = std::stoi(tcl({"winfo", "rooty", "."})) + 285;  // below the rows
    drag_from_another_program(
        *interp, *ui, dir(),
        {folder + "/\xca\xd3\xc6\xb5.mp4", folder + "/\xd2\xf4\xc6\xb5.m4a", folder}, x, y);
    audio = ui->audio_var.get(), video = ui->video_var.get(), outdir = ui->outdir_var.get();
    saved = remembered();
  }
  fs::remove_all(base);
  EXPECT_EQ(audio, folder_utf8 + "/音频.m4a");
  EXPECT_EQ(video, folder_utf8 + "/视频.mp4");
  EXPECT_EQ(outdir, folder_utf8);
  EXPECT_EQ(saved, folder_utf8);  // the settings stay UTF-8
}

// Names that are ordinary on disk arrive exactly, from a folder whose path has no space (where
// the toolkit leaves them unbraced, so that an apostrophe opens a quoted stretch of the list) and
// from one whose path has one.
TEST_F(Drops, ADragFromAnotherProgramDeliversEveryNameExactly) {
  const std::pair<std::string, std::string> pairs[] = {
      {"Don't.m4a", "It's.mp4"},
      {"\"q\".m4a", "x{y}.mp4"},
      {"a\\\\b.m4a", "$HOME #1.mp4"},
      {"音频😀.m4a", "视频🎬 文件.mp4"},
  };
  // Every folder of the test's own has spaces in its path: this one lies apart.
  const fs::path plain_base =
      fs::temp_directory_path() / ("vantrel_plain_" + std::to_string(::getpid()));
  fs::remove_all(plain_base);
  const fs::path folders[] = {plain_base / "Music", dir() / "My Music"};
  // The drop strings as tkdnd hands them to the program.
  eval("rename " + names.drop_command +
       " ::test::drop_taken\n"
       "proc " +
       names.drop_command +
       " {widget data} {\n"
       "  lappend ::test::drop_strings $data\n"
       "  ::test::drop_taken $widget $data\n"
       "}");
  eval("update");
  const int x = std::stoi(tcl({"winfo", "rootx", "."})) + 350;
  const int y = std::stoi(tcl({"winfo", "rooty", "."})) + 285;  // the empty space below the rows
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    fs::create_directories(folder);
    for (const auto& [audio, video] : pairs) {
      ui->audio_var.set("");
      ui->video_var.set("");
      const std::string a = (folder / audio).string(), v = (folder / video).string();
      write_text(a, "a");
      write_text(v, "v");
      interp->set_var("::test::drop_strings", "");
      drag_from_another_program(*interp, *ui, dir(), {v, a}, x, y);
      EXPECT_EQ(ui->audio_var.get(), a);
      EXPECT_EQ(ui->video_var.get(), v);
      if (audio == "Don't.m4a") {
        // Unbraced from the plain folder: the apostrophes stand outside braces.
        const std::string data = tcl({"lindex", interp->get_var("::test::drop_strings"), "0"});
        EXPECT_EQ(data.find('{') == std::string::npos, folder == folders[0]) << data;
        EXPECT_NE(data.find("Don't.m4a"), std::string::npos) << data;
      }
    }
    // A name that ends in a backslash has no extension: it is placed by its position.
    ui->audio_var.set("");
    ui->video_var.set("");
    const std::string odd = (folder / "dir\\").string();
    write_text(odd, "x");
    drag_from_another_program(*interp, *ui, dir(), {(folder / "Don't.m4a").string(), odd}, x, y);
    EXPECT_EQ(ui->audio_var.get(), (folder / "Don't.m4a").string());
    EXPECT_EQ(ui->video_var.get(), odd);
  }
  fs::remove_all(plain_base);
}

// The drop string is read by Tcl's own list functions, outside any interpreter and through the
// program's conversions between UTF-8 and Tcl's text: the reading agrees with the interpreter's on
// every string, valid list or not (escapes, NUL, characters beyond U+FFFF included), and the
// interpreter reads the program's list form back as the items it was made from.
TEST_F(Drops, TheDropStringIsReadByTheToolkitsListRules) {
  std::vector<std::string> texts = {
      "{a b} c",
      "a\\ b",
      "{a\\} b",
      "{a} {b",
      "{a}b",
      "\"a\"b",
      "\"a b\" c",
      "a\\",
      "{}",
      "\"\"",
      "x{y} \"q\"",
      "a\\\n  b",
      "\\x41\\x4g \\101\\0\\777 \\u4e2d\\U4e2d",
      "{a {b} c}",
      "{a \\} b}",
      "\v\fa\v",
      "a\\tb\\q",
      "{\\\n}",
      "音频😀 {视 频}",
      "\\uD83D\\uDE00 \\u4e2d\\a\\b",
  };
  // Pseudo-random strings over the characters that matter to the rules.
  const std::string alphabet[] = {"a", "{", "}", "\"", "\\", " ",  "\t", "\n", "\v",
                                  "x", "1", "7", "f",  "n",  "中", "😀",  "'",  "$"};
  unsigned seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    const int len = static_cast<int>(seed % 12);
    for (int k = 0; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      t += alphabet[(seed >> 16) % std::size(alphabet)];
    }
    seed = seed * 1103515245u + 12345u;
    texts.push_back(t);
  }
  for (const std::string& text : texts) {
    const tk::CallResult n = interp->call({"llength", text});
    const auto ours = tk::split_list(text);
    ASSERT_EQ(ours.has_value(), n.has_value()) << text;
    if (!n) continue;
    std::vector<std::string> theirs;
    for (int k = 0; k < std::stoi(*n); ++k)
      theirs.push_back(tcl({"lindex", text, std::to_string(k)}));
    ASSERT_EQ(*ours, theirs) << text;
    // Tcl's own list form reads back by the program's rules, and the program's by Tcl's.
    std::vector<std::string> words = {"list"};
    words.insert(words.end(), theirs.begin(), theirs.end());
    EXPECT_EQ(tk::split_list(tcl(words)).value_or(std::vector<std::string>{"<no list>"}), theirs)
        << text;
    const std::string form = tk::list_form(theirs);
    ASSERT_EQ(tcl({"llength", form}), std::to_string(theirs.size())) << form;
    for (std::size_t k = 0; k < theirs.size(); ++k)
      EXPECT_EQ(tcl({"lindex", form, std::to_string(k)}), theirs[k]) << form;
  }
}

class WithoutDnd : public WindowTest {
 protected:
  /// No drop target is left and the window works by typing and by the pickers.
  void expect_typing_and_pickers() {
    for (const std::string& w :
         {ui->audio_entry, ui->video_entry, ui->outdir_entry, std::string(".")})
      EXPECT_EQ(tcl({"bind", w}), "") << w;
    answer_next_dialog("/picked/a.m4a");
    tcl({names.audio_browse, "invoke"});
    EXPECT_EQ(ui->audio_var.get(), "/picked/a.m4a");
    tcl({ui->video_entry, "insert", "0", "/typed/v.mp4"});
    EXPECT_EQ(ui->video_var.get(), "/typed/v.mp4");
    const std::size_t before = boxes().size();
    tcl({ui->merge_btn, "invoke"});
    ASSERT_EQ(boxes().size(), before + 1);
    EXPECT_EQ(boxes().back().message, "请选择有效的音频文件。");
  }
};

// Without tkdnd the window comes up all the same, says how to get drops, registers no target and
// works by typing and by the pickers.
TEST_F(WithoutDnd, TheWindowComesUpWithTheHintAndWorksByTypingAndPickers) {
  restart_window(Dnd::unloadable);
  ASSERT_EQ(DnD_AVAILABLE, DropSource::none);
  make_app();
  EXPECT_EQ(ui->status_var.get(), "就绪。（如需拖放，请安装 tkdnd：sudo apt install tkdnd）");
  expect_typing_and_pickers();
}

// The tkdnd the program carries, when it cannot be loaded, leaves the window without drops and
// says why with Tcl's reason: installing a tkdnd would change nothing.
TEST_F(WithoutDnd, ACarriedTkdndThatCannotLoadSaysWhyAndTheWindowWorksByTypingAndPickers) {
  restart_window(Dnd::carried_unloadable);
  ASSERT_EQ(DnD_AVAILABLE, DropSource::none);
  make_app();
  const std::string status = ui->status_var.get();
  std::cout << "[ status   ] " << status << "\n";
  EXPECT_EQ(status.rfind("就绪。（拖放不可用：couldn't load file \"", 0), 0u) << status;
  EXPECT_NE(status.find("/libtkdnd"), std::string::npos) << status;
  // The loader's reason, about the memory file it was given, which the reason names.
  EXPECT_NE(status.find("\": the memory file /proc/self/fd/"), std::string::npos) << status;
  EXPECT_EQ(status.substr(status.size() - 3), "）");
  // The memory file of the load that failed is closed.
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(fd.path(), ec).string().find("/memfd:libtkdnd"), std::string::npos)
        << fd.path();
  }
  expect_typing_and_pickers();
}

// A tkdnd that is there but refuses a target's registration or its binding, at any of the four
// targets, leaves the window without drops, every target taken back, and says why in the status
// line with the first line of tkdnd's message: installing it would change nothing.
TEST_F(WithoutDnd, DropsThatCannotBeSetUpSayWhyAndTheWindowWorksByTypingAndPickers) {
  for (const Dnd dnd : {Dnd::refuses_registration, Dnd::refuses_binding}) {
    const std::string what = dnd == Dnd::refuses_registration ? "register" : "bind";
    for (const std::string& target :
         {names.audio_entry, names.video_entry, names.outdir_entry, std::string(".")}) {
      SCOPED_TRACE(what + " " + target);
      restart_window(dnd, target);
      ASSERT_EQ(DnD_AVAILABLE, DropSource::tkdnd);
      make_app();
      EXPECT_EQ(ui->status_var.get(), "就绪。（拖放不可用：cannot " + what + " " + target + "）");
      expect_typing_and_pickers();
    }
  }
}

}  // namespace
}  // namespace vantrel::testing
