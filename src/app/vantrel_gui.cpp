// Entry point: the window, its theme, and the event loop.
#include <clocale>
#include <cstdio>
#include <exception>

#include "app/app.hpp"
#include "platform/system.hpp"
#include "tk/tk.hpp"

int main(int, char** argv) {
  std::setlocale(LC_ALL, "");
  tk::init_library(argv[0]);
  tk::use_utf8_system_encoding_if_locale_is_plain();

  std::string error;
  std::unique_ptr<tk::Interp> interp = tk::Interp::create(error);
  if (!interp) {
    std::fprintf(stderr, "vantrel_gui: %s\n", error.c_str());
    return 1;
  }
  vantrel::DnD_AVAILABLE = vantrel::load_dnd(*interp);
  vantrel::choose_theme(*interp);
  try {
    vantrel::App app(*interp, vantrel::program_folder(argv[0]));
    interp->main_loop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrel_gui: %s\n", e.what());
    return 1;
  }
  return 0;
}
