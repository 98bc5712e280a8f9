// A real Tk main window under X for each test, with the dialogs and message boxes replaced by Tcl
// procedures that record how they were called and what the window showed at that moment.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "support/ui.hpp"
#include "tk/tk.hpp"

namespace vantrel::testing {

namespace fs = std::filesystem;

struct Box {
  std::string icon, title, message;
  std::string status;  // the status text while the box was shown
  std::string button;  // the merge button's state then
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Builds the App on the window; the program folder defaults to a fresh folder of this test.
  App& make_app();
  App& make_app(const fs::path& program_folder);
  /// The settings file of the App's program folder.
  fs::path config_path() const { return program_folder_ / "vantrel_gui_config.json"; }

  enum class Dnd { load, unloadable, refuses_registration };
  /// Closes the window and opens a fresh one, as a second run of the program would; loads tkdnd
  /// as the program does, or first makes it unloadable, or makes the loaded one refuse to
  /// register the window itself (the last of the targets).
  void restart_window(Dnd dnd = Dnd::load);

  std::string tcl(const std::vector<std::string>& words) { return interp->check(words); }
  std::string eval(const std::string& script);
  std::vector<Box> boxes();
  /// The dialogs called so far, each as its command and arguments.
  std::vector<std::vector<std::string>> dialogs();
  /// What the next dialog returns ("" is a cancel).
  void answer_next_dialog(const std::string& result);
  /// A folder of this test's own, created fresh.
  fs::path dir() const { return dir_; }
  /// Sets PATH for this test; the old value comes back at tear-down.
  void set_path(const std::string& value);

  std::unique_ptr<tk::Interp> interp;
  std::unique_ptr<App> app;
  std::unique_ptr<Ui> ui;

 private:
  fs::path dir_, program_folder_;
  std::string old_path_;
  bool path_changed_ = false;
};

/// Writes an executable shell script.
void write_script(const fs::path& path, const std::string& body);
/// Writes a fake FFmpeg program: a shell script whose `body` finds the output file, the last of
/// its arguments, in $out.
void write_fake_ffmpeg(const fs::path& path, const std::string& body);
void write_text(const fs::path& path, const std::string& content);
std::string read_text(const fs::path& path);

}  // namespace vantrel::testing
