// The Windows tests start as the program does: Tcl's library initialised first, so that the
// script library the tests carry, as the program does, is what every window of theirs uses.
#include <gtest/gtest.h>

#include <string>

#include "tk/tk.hpp"

namespace vantrel {
// The child half of the script library's tests (windows_library_test.cpp).
int library_probe(const std::string& report);
}  // namespace vantrel

int main(int argc, char** argv) {
  tk::init_library(argv[0]);
  if (argc == 3 && std::string(argv[1]) == "--library-probe")
    return vantrel::library_probe(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
