/*
 * Builds the real Tk window the GUI tests inspect and gives them C++ access to what happened in
 * it. restart_window creates an interpreter, installs the Tcl recorders, then loads tkdnd,
 * sabotaged if asked; make_app afterwards puts an App and a Ui on that interpreter. The recorders
 * keep their data in Tcl lists under ::test, which boxes and dialogs read back and
 * answer_next_dialog extends. App and Ui are built on the interpreter, so they are always released
 * before it.
 */
#include "gui/window_fixture.hpp"

#include <sys/stat.h>

#include <deque>

#include "input/drop_targets.hpp"
#include "tk/embedded_fs.hpp"

namespace vantrel::testing {

namespace {

// The folder of the system's tkdnd (Debian's package): its pkgIndex.tcl, scripts and shared
// object.
fs::path system_tkdnd() {
  for (const fs::path lib : {"/usr/lib", "/usr/lib64", "/usr/local/lib"}) {
    std::error_code ec;
    // With `ec`, a folder that does not exist gives an empty iteration instead of an exception,
    // and the search goes on to the next one.
    for (const fs::directory_entry& e : fs::directory_iterator(lib, ec)) {
      const fs::path index = e.path() / "pkgIndex.tcl";
      if (e.path().filename().string().rfind("tkdnd", 0) == 0 && fs::exists(index)) return e.path();
    }
  }
  return {};
}

// Serves the system's tkdnd from inside the process, as the one-file program serves the one it
// carries, and returns the folder that holds it; with `broken`, its shared object is no library.
std::string mount_carried_tkdnd(bool broken) {
  // The strings last until the process ends, and push_back on a deque leaves earlier elements
  // where they are, so references to them stay valid across later mounts.
  static std::deque<std::string> contents;
  static std::deque<std::string> names;
  static int mounts = 0;
  const fs::path from = system_tkdnd();
  if (from.empty()) return "";
  std::vector<tk::EmbeddedFile> files;
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    const bool library = e.path().extension() == ".so";
    names.push_back(from.filename().string() + "/" + e.path().filename().string());
    // Only the shared object is spoiled: the index and scripts stay real, so the package is still
    // found and fails at loading.
    contents.push_back(broken && library ? std::string("this is no shared object\n")
                                         : read_text(e.path()));
    files.push_back({names.back(), contents.back()});
  }
  // The counter gives each mount its own root: if process_number() is 41, the first folder ends in
  // "41-0/lib" and the next in "41-1/lib".
  const std::string root =
      (fs::temp_directory_path() /
       ("vantrel carried tkdnd " + process_number() + "-" + std::to_string(mounts++)))
          .generic_string() +
      "/lib";
  return tk::mount_embedded_files(root, files) ? root : "";
}

// ::test::status_var and ::test::merge_btn name the window's status variable and merge button.
const char* const recorders = R"tcl(
namespace eval ::test { variable boxes {} dialogs {} answers {} }
proc ::test::snapshot {} {
  set status [expr {[info exists $::test::status_var] ? [set $::test::status_var] : ""}]
  set button [expr {[winfo exists $::test::merge_btn]
                    ? [$::test::merge_btn cget -state] : ""}]
  return [list $status $button]
}
proc tk_messageBox {args} {
  lassign [::test::snapshot] status button
  set parent [expr {[dict exists $args -parent] ? [dict get $args -parent] : "<none>"}]
  set type [expr {[dict exists $args -type] ? [dict get $args -type] : "<none>"}]
  lappend ::test::boxes [list [dict get $args -icon] [dict get $args -title] \
      [dict get $args -message] $status $button $parent $type]
  return ok
}
proc ::test::dialog {name args} {
  lappend ::test::dialogs [list $name {*}$args]
  set result [lindex $::test::answers 0]
  set ::test::answers [lrange $::test::answers 1 end]
  return $result
}
proc tk_getOpenFile {args} { ::test::dialog tk_getOpenFile {*}$args }
proc tk_chooseDirectory {args} { ::test::dialog tk_chooseDirectory {*}$args }
)tcl";

}  // namespace

void WindowTest::restart_window(Dnd dnd, const std::string& refused) {
  ui.reset();
  app.reset();
  interp.reset();
  auto created = tk::Interp::create();
  ASSERT_TRUE(created) << created.error();
  interp = std::move(*created);
  ASSERT_TRUE(interp->eval(recorders));
  // The recorders look these names up when a box opens, so a box shown before the widgets exist
  // records an empty status and button state.
  interp->set_var("::test::status_var", names.status_var);
  interp->set_var("::test::merge_btn", names.merge_btn);
  if (dnd == Dnd::unloadable) {
    // Tcl searches for a package only when no registered version fits, so a `package require` that
    // 2.6 satisfies runs this error and never reaches the installed copy.
    ASSERT_TRUE(interp->eval("package ifneeded tkdnd 2.6 {error {tkdnd is not installed}}"));
  }
  if (dnd == Dnd::carried || dnd == Dnd::carried_unloadable) {
    const std::string root = mount_carried_tkdnd(dnd == Dnd::carried_unloadable);
    ASSERT_FALSE(root.empty()) << "the system's tkdnd could not be served";
    interp->set_var("::test::carried", root);
    // `list` keeps the root one element although its path has spaces; pasted in bare, it would
    // split into several folders.
    ASSERT_TRUE(interp->eval("set ::auto_path [list $::test::carried]"));
    DnD_AVAILABLE = load_dnd(*interp, TkdndOrigin::carried);
  } else {
    DnD_AVAILABLE = load_dnd(*interp);
  }
  interp->set_var("::test::refused", refused);
  // The refusal's message has white space around its first line, and a second line.
  if (dnd == Dnd::refuses_registration) {
    // The wrapper has to follow load_dnd, since rename needs the command to exist. Other modes and
    // other widgets pass through to the real one.
    ASSERT_TRUE(interp->eval(R"(
      # Kept in its namespace: tkdnd calls its helpers by their short names.
      rename ::tkdnd::drop_target ::tkdnd::drop_target_refusing_none
      proc ::tkdnd::drop_target {mode args} {
        if {$mode eq "register" && [lindex $args 0] eq $::test::refused} {
          error "  cannot register $::test::refused \n    while registering"
        }
        ::tkdnd::drop_target_refusing_none $mode {*}$args
      })"));
  }
  if (dnd == Dnd::refuses_binding) {
    // A query such as `bind . <<Drop:DND_Files>>` leaves `script` empty, so it passes through, as
    // does removing a binding.
    ASSERT_TRUE(interp->eval(R"(
      rename ::bind ::test::bind
      proc ::bind {args} {
        lassign $args widget event script
        if {$widget eq $::test::refused && $event eq "<<Drop:DND_Files>>" && $script ne ""} {
          error "  cannot bind $::test::refused \n    while binding"
        }
        uplevel 1 [list ::test::bind {*}$args]
      })"));
  }
}

// Leaves app and ui null: a test calls make_app before it uses either.
void WindowTest::SetUp() {
  restart_window();
}

void WindowTest::TearDown() {
  ui.reset();
  app.reset();
  interp.reset();
  path_.reset();
}

void WindowTest::set_path(const std::string& value) {
  // Later calls reuse the first ScopedEnv, so tear-down brings back the PATH from before the first
  // call, not an intermediate one.
  if (path_)
    path_->set(value);
  else
    path_.emplace("PATH", value);
}

App& WindowTest::make_app() {
  const fs::path prog = dir() / "program";
  // An existing folder is no error, so a second make_app in one test finds the files the first run
  // left there.
  fs::create_directories(prog);
  return make_app(prog);
}

App& WindowTest::make_app(const fs::path& program_folder) {
  ui.reset();
  app = std::make_unique<App>(*interp, program_folder.string());
  ui = std::make_unique<Ui>(*interp, app->widgets());
  program_folder_ = program_folder;
  return *app;
}

std::string WindowTest::eval(const std::string& script) {
  const tk::CallResult r = interp->eval(script);
  // A failing script marks the test failed but does not stop it; the caller goes on with "".
  EXPECT_TRUE(r) << script << ": " << r.error();
  return r.value_or("");
}

std::vector<Box> WindowTest::boxes() {
  std::vector<Box> out;
  const int n = std::stoi(tcl({"llength", interp->get_var("::test::boxes")}));
  for (int i = 0; i < n; ++i) {
    // Tcl itself takes the list apart, so braces, spaces and newlines in a message come back
    // exactly. The order is that of tk_messageBox's lappend: fields 0 to 4 fill the Box, 5 is the
    // parent and 6 the type.
    const std::string box = tcl({"lindex", interp->get_var("::test::boxes"), std::to_string(i)});
    auto field = [&](int k) { return tcl({"lindex", box, std::to_string(k)}); };
    out.push_back({field(0), field(1), field(2), field(3), field(4)});
    // Every box belongs to the main window and has the one button that dismisses it.
    EXPECT_EQ(field(5), ".") << out.back().title;
    EXPECT_EQ(field(6), "ok") << out.back().title;
  }
  return out;
}

std::vector<std::vector<std::string>> WindowTest::dialogs() {
  std::vector<std::vector<std::string>> out;
  // Reading does not clear the list; calls add up until restart_window replaces the interpreter.
  const std::string all = interp->get_var("::test::dialogs");
  const int n = std::stoi(tcl({"llength", all}));
  for (int i = 0; i < n; ++i) {
    const std::string call = tcl({"lindex", all, std::to_string(i)});
    std::vector<std::string> words;
    const int m = std::stoi(tcl({"llength", call}));
    for (int k = 0; k < m; ++k) words.push_back(tcl({"lindex", call, std::to_string(k)}));
    out.push_back(words);
  }
  return out;
}

void WindowTest::answer_next_dialog(const std::string& result) {
  // Answers queue up, and each dialog takes the first. With none left, lindex yields "", so an
  // unprepared dialog counts as cancelled.
  tcl({"lappend", "::test::answers", result});
}

void write_script(const fs::path& path, const std::string& body) {
  write_text(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

void write_fake_ffmpeg(const fs::path& path, const std::string& body) {
  // The loop runs over the script's arguments and leaves the last in `out`: for `-i a.m4a b.mp4`
  // that is b.mp4.
  write_script(path, "out=\nfor out do :; done\n" + body);
}

}  // namespace vantrel::testing
