// A real Tk main window under X for each test, with the dialogs and message boxes replaced by Tcl
// procedures that record how they were called and what the window showed at that moment.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "support/scratch.hpp"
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
  fs::path config_path() const { return program_folder_ / settings_file_name; }

  enum class Dnd {
    load,
    unloadable,
    refuses_registration,
    refuses_binding,
    carried,
    carried_unloadable
  };
  /// Closes the window and opens a fresh one, as a second run of the program would; loads tkdnd
  /// as the program does, or first makes it unloadable, or makes the loaded one refuse to
  /// register the widget `refused` as a target, or refuse its drop binding. `carried` loads the
  /// system's tkdnd as the one-file program loads the one it carries: its files served from
  /// inside the process and found there alone; `carried_unloadable` does so with a shared object
  /// that is no library.
  void restart_window(Dnd dnd = Dnd::load, const std::string& refused = ".");

  std::string tcl(const std::vector<std::string>& words) { return interp->check(words); }
  std::string eval(const std::string& script);
  std::vector<Box> boxes();
  /// The dialogs called so far, each as its command and arguments.
  std::vector<std::vector<std::string>> dialogs();
  /// What the next dialog returns ("" is a cancel).
  void answer_next_dialog(const std::string& result);
  /// A folder of this test's own, created fresh, with spaces and Chinese in its path.
  const fs::path& dir() const { return dir_.path(); }
  /// Sets PATH for this test; the old value comes back at tear-down.
  void set_path(const std::string& value);

  /// The names of the window's widgets, variables and commands.
  const Widgets names;
  std::unique_ptr<tk::Interp> interp;
  std::unique_ptr<App> app;
  std::unique_ptr<Ui> ui;

 private:
  ScratchDir dir_{" 测试", fs::temp_directory_path()};
  fs::path program_folder_;
  std::optional<ScopedEnv> path_;
};

/// Writes an executable shell script.
void write_script(const fs::path& path, const std::string& body);
/// Writes a fake FFmpeg program: a shell script whose `body` finds the output file, the last of
/// its arguments, in $out.
void write_fake_ffmpeg(const fs::path& path, const std::string& body);

}  // namespace vantrel::testing
