// The Windows tests start as the program does: Tcl's library initialised first, so that the
// script library the tests carry, as the program does, is what every window of theirs uses.
#include <gtest/gtest.h>

#include "tk/tk.hpp"

int main(int argc, char** argv) {
  tk::init_library(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
