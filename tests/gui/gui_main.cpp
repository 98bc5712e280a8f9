#include <gtest/gtest.h>

#include <clocale>

#include "tk/tk.hpp"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  tk::init_library(argv[0]);
  tk::use_utf8_system_encoding_if_locale_is_plain();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
