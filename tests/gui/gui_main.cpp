// The window tests run on an X server of their own, never on the display of the person who runs
// them: each test process starts one at the standard 96 DPI, and it ends with the process.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/x11.hpp"
#include "support/x_server.hpp"
#include "tk/tk.hpp"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (!::testing::GTEST_FLAG(list_tests)) {
    static vantrel::testing::XServer server(96, 1280, 800,
                                            vantrel::testing::XServer::Ends::with_its_last_client);
    if (server.display().empty()) {
      std::fprintf(stderr, "gui_tests: Xvfb did not start\n");
      return 1;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("XAUTHORITY");
    if (!vantrel::testing::hold_display_open()) {
      std::fprintf(stderr, "gui_tests: the display %s cannot be reached\n",
                   server.display().c_str());
      return 1;
    }
  }
  tk::init_library(argv[0]);
  tk::use_utf8_system_encoding_if_locale_is_plain();
  return RUN_ALL_TESTS();
}
