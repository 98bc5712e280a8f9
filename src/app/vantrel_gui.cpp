// Entry point: the window, its theme, and the event loop.
#include <clocale>
#include <cstdio>
#include <exception>

#include "app/app.hpp"
#include "app/desktop.hpp"
#include "app/icon.hpp"
#include "input/drop_targets.hpp"
#include "platform/path_rules.hpp"
#include "platform/system.hpp"
#include "tk/embedded_fs.hpp"
#include "tk/tk.hpp"

int main(int, char** argv) {
  std::setlocale(LC_ALL, "");
  tk::init_library(argv[0]);
  tk::use_utf8_system_encoding_if_locale_is_plain();

  const std::string folder = vantrel::program_folder(argv[0]);
  // A Windows build carries the toolkit's script library inside itself; one linked to the
  // toolkit's DLLs (the earlier layout) finds it in lib/ beside the program.
  const std::string libraries = vantrel::host_os == vantrel::Os::windows
                                    ? vantrel::join_path(folder, "lib", vantrel::host_os)
                                    : std::string();
  auto created = tk::Interp::create({.library_folder = libraries, .app_name = "vantrel"});
  if (!created) {
    std::fprintf(stderr, "vantrel_gui: %s\n", created.error().c_str());
    return 1;
  }
  const std::unique_ptr<tk::Interp> interp = std::move(*created);
  vantrel::use_desktop_dpi(*interp);
  vantrel::DnD_AVAILABLE = vantrel::load_dnd(*interp);
  vantrel::choose_theme(*interp);
  vantrel::set_program_icon(*interp);
  // Start-up's one way to fail: a window that cannot be built ends the program with its reason.
  try {
    vantrel::App app(*interp, folder);
    // The scripts that start-up ran from the library the program carries are in memory as the
    // toolkit's own now; their bytes stay in the program's file.
    tk::release_embedded_library_pages();
    interp->main_loop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrel_gui: %s\n", e.what());
    return 1;
  }
  return 0;
}
