// The Windows program reads Tcl code, and the files of Tcl's script library, only from what it
// carries: Tcl code planted beside the program's folder, above it, or in the folders that Tcl's
// variables in the environment name never runs, wherever the program sits.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/desktop.hpp"
#include "input/drop_targets.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"
#include "support/scratch.hpp"
#include "support/windows_paths.hpp"
#include "support/windows_window.hpp"
#include "tk/tk.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

using testing::read_text;
using testing::utf8;
using testing::write_text;

// The folders at the drive's root that the test plants into and starts the programs from; they
// are removed before and after.
struct PlantedTree {
  fs::path drive = fs::path(L"C:\\");
  fs::path programs = drive / "vantrel-confined";
  // What every planted script appends its own name to when it runs.
  fs::path ran = drive / "vantrel-planted" / "ran.txt";
  std::vector<fs::path> roots = {drive / "lib", drive / "library", programs / "lib",
                                 programs / "deep" / "lib", drive / "vantrel-planted"};
  PlantedTree() { remove(); }
  ~PlantedTree() { remove(); }
  void remove() const {
    std::error_code ec;
    for (const fs::path& p : roots) fs::remove_all(p, ec);
    fs::remove_all(programs, ec);
  }
};

// Tcl code that records that it ran, with its own name.
std::string mark(const PlantedTree& tree, const fs::path& file) {
  std::string ran = utf8(tree.ran), name = utf8(file);
  for (char& c : ran)
    if (c == '\\') c = '/';
  for (char& c : name)
    if (c == '\\') c = '/';
  return "set vantrel_planted [open {" + ran + "} a]; puts $vantrel_planted {" + name +
         "}; close $vantrel_planted\n";
}

void plant_script(const PlantedTree& tree, const fs::path& file, const std::string& body = "",
                  const std::string& header = "") {
  fs::create_directories(file.parent_path());
  write_text(file, header + mark(tree, file) + body);
}

// Everything Tcl would read in a folder that it took for a library, a package or a module folder:
// package indexes (in the folder and in one below), an auto-load index that claims an unknown
// command and Tcl's own procedures, modules of a higher version than the ones carried, a
// script library (init.tcl, tk.tcl) and encodings that read "A" as "Z".
void plant_everything(const PlantedTree& tree, const fs::path& at,
                      const std::vector<std::pair<std::string, std::string>>& encodings) {
  const std::string claim = "package ifneeded planted 1.0 {" + mark(tree, at / "planted") + "}\n" +
                            "package ifneeded msgcat 9.9 {" + mark(tree, at / "msgcat") + "}\n" +
                            "package ifneeded tkdnd 9.9 {" + mark(tree, at / "tkdnd") + "}\n";
  for (const fs::path& index :
       {at / "pkgIndex.tcl", at / "planted" / "pkgIndex.tcl", at / "tcl8.6" / "pkgIndex.tcl",
        at / "tk8.6" / "pkgIndex.tcl", at / "tkdnd2.6" / "pkgIndex.tcl"})
    plant_script(tree, index, claim);
  for (const fs::path& index : {at / "tclIndex", at / "tcl8.6" / "tclIndex"}) {
    plant_script(tree, index,
                 "set auto_index(planted_command) {" + mark(tree, index) + "}\n" +
                     "set auto_index(::tcl::tm::UnknownHandler) {" + mark(tree, index) + "}\n" +
                     "set auto_index(tclPkgUnknown) {" + mark(tree, index) + "}\n",
                 "# Tcl autoload index file, version 2.0\n");
  }
  for (const char* module :
       {"tcl8/8.5/msgcat-9.9.tm", "tcl8/8.6/msgcat-9.9.tm", "tcl8/8.4/planted-1.0.tm",
        "tcl8/site-tcl/planted-1.0.tm", "msgcat-9.9.tm", "planted-1.0.tm"})
    plant_script(tree, at / module);
  plant_script(tree, at / "init.tcl");
  plant_script(tree, at / "tk.tcl");
  plant_script(tree, at / "tcl8.6" / "init.tcl");
  plant_script(tree, at / "tk8.6" / "tk.tcl");
  for (const auto& [name, data] : encodings) {
    for (const fs::path& dir : {at / "encoding", at / "tcl8.6" / "encoding"}) {
      fs::create_directories(dir);
      write_text(dir / name, data);
    }
  }
}

// The system's encodings as Tcl carries them, changed to read "A" (0x41) as "Z".
std::vector<std::pair<std::string, std::string>> turned_encodings() {
  auto created = tk::Interp::create({.library_folder = "", .app_name = "", .with_tk = false});
  EXPECT_TRUE(created) << created.error();
  if (!created) return {};
  tk::Interp& tcl = **created;
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string name : {"cp1252", "cp936"}) {
    const std::string data =
        tcl.check({"apply",
                   "{name} {set f [open [file join [lindex [encoding dirs] 0] $name.enc]]; "
                   "set d [read $f]; close $f; string map {00400041 0040005A} $d}",
                   name});
    out.emplace_back(name + ".enc", data);
  }
  return out;
}

// Writes what the program's start-up made of Tcl's searches, into the file `report`.
const char* const probe_script = R"tcl({report} {
  set lines {}
  lappend lines "patchlevel [info patchlevel]"
  lappend lines "tk [package require Tk]"
  lappend lines "msgcat [package present msgcat]"
  lappend lines "mapped [winfo ismapped .]"
  lappend lines "A [encoding convertfrom [encoding system] A]"
  lappend lines "planted [catch {package require planted}]"
  lappend lines "planted_command [catch {planted_command}]"
  lappend lines "msgcat9 [catch {package require msgcat 9}]"
  foreach p $::auto_path { lappend lines "auto_path $p" }
  foreach p [::tcl::tm::path list] { lappend lines "tm $p" }
  set f [open $report w]
  fconfigure $f -encoding utf-8 -translation lf
  puts $f [join $lines \n]
  close $f
})tcl";

}  // namespace

/// The child half of the tests below, started as "vantrel_win_tests.exe --library-probe REPORT"
/// from a copy of the test program: the program's own start-up, its window, then requests for a
/// package and a command that it lacks; what came of Tcl's searches goes into REPORT.
int library_probe(const std::string& report) {
  const std::string folder = program_folder(nullptr);
  auto created = tk::Interp::create({.library_folder = folder + "\\lib", .app_name = "vantrel"});
  if (!created) {
    write_text(testing::wide_path(report), "start-up failed: " + created.error());
    return 1;
  }
  tk::Interp& interp = **created;
  DnD_AVAILABLE = load_dnd(interp);
  choose_theme(interp);
  App app(interp, folder);
  interp.check({"update"});
  const tk::CallResult probed = interp.call({"apply", probe_script, report});
  return probed ? 0 : 2;
}

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::wstring module_file() {
  std::wstring name(32768, L'\0');
  name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
  return name;
}

class WindowsLibrary : public ::testing::Test {
 protected:
  PlantedTree tree_;
};

// From a folder directly under the drive's root, whose "lib" above is C:\lib, and from a deeper
// one, with Tcl code and encodings planted in every folder that Tcl's defaults name there and in
// every folder the environment names: the window comes up, nothing planted runs even when a
// package and a command the program lacks are asked for, and the searches name nothing outside
// the program file.
TEST_F(WindowsLibrary, NothingPlantedOutsideTheProgramRunsWhereverItSits) {
  const auto encodings = turned_encodings();
  ASSERT_EQ(encodings.size(), 2u);
  for (const fs::path& root : tree_.roots) plant_everything(tree_, root, encodings);
  // The folders Tcl's variables in the environment name.
  const fs::path env_root = tree_.drive / "vantrel-planted";
  std::list<testing::ScopedEnv> env;
  for (const auto& [variable, folder] :
       std::vector<std::pair<std::string, std::string>>{{"TCLLIBPATH", "tcllibpath"},
                                                        {"TCL8.6_TM_PATH", "tm86"},
                                                        {"TCL8_6_TM_PATH", "tm86u"},
                                                        {"TCL8.5_TM_PATH", "tm85"},
                                                        {"TCL8_5_TM_PATH", "tm85u"},
                                                        {"TCL_LIBRARY", "tcl_library"},
                                                        {"TK_LIBRARY", "tk_library"}}) {
    plant_everything(tree_, env_root / folder, encodings);
    std::string value = utf8(env_root / folder);
    if (variable == "TCLLIBPATH")
      for (char& c : value)
        if (c == '\\') c = '/';  // a Tcl list
    env.emplace_back(variable, value);
  }
  for (const fs::path& folder : {tree_.programs, tree_.programs / "deep"}) {
    SCOPED_TRACE(utf8(folder));
    fs::create_directories(folder);
    const fs::path probe = folder / "vantrel_win_tests.exe";
    fs::copy_file(module_file(), probe, fs::copy_options::overwrite_existing);
    const fs::path report = folder / "report.txt";
    const auto ran = run_captured({.args = {utf8(probe), "--library-probe", utf8(report)}});
    ASSERT_TRUE(ran) << "the copy did not start: " << describe(ran.error().error);
    EXPECT_EQ(ran->exit_code, 0) << ran->err;
    const std::vector<std::string> lines = lines_of(read_text(report));
    ASSERT_FALSE(lines.empty()) << read_text(report);
    std::string inside = utf8(probe);
    for (char& c : inside)
      if (c == '\\') c = '/';
    inside += "/lib";
    const std::vector<std::string> expected = {"patchlevel 8.6.18", "tk 8.6.18", "msgcat 1.6.1",
                                               "mapped 1",          "A A",       "planted 1",
                                               "planted_command 1", "msgcat9 1"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_LT(i, lines.size());
      EXPECT_EQ(lines[i], expected[i]);
    }
    int searched = 0;
    for (std::size_t i = expected.size(); i < lines.size(); ++i) {
      const std::size_t space = lines[i].find(' ');
      const std::string path = lines[i].substr(space + 1);
      EXPECT_TRUE(path == inside || path.rfind(inside + "/", 0) == 0) << lines[i];
      ++searched;
    }
    EXPECT_GE(searched, 3);  // auto_path's two and the module roots at least
    EXPECT_FALSE(fs::exists(tree_.ran)) << read_text(tree_.ran);

    // The program itself, copied there, comes up as ever.
    const fs::path program = folder / "vantrel_gui.exe";
    fs::copy_file(testing::wide_path(VANTREL_GUI_EXE), program,
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(start_detached({.args = {utf8(program)}}));
    EXPECT_TRUE(testing::program_window_shows_and_closes());
    EXPECT_FALSE(fs::exists(tree_.ran)) << read_text(tree_.ran);
  }
}

}  // namespace
}  // namespace vantrel
