# Writes OUTPUT, a C++ source that holds the PNG files INPUTS (a ;-list) as byte arrays, for the
# program to give its window its icon without any file beside it.
#   cmake -DOUTPUT=icon_data.cpp -DINPUTS="a.png;b.png" -P embed_icons.cmake
set(arrays "")
set(spans "")
set(index 0)
foreach(input IN LISTS INPUTS)
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
         bytes "${bytes}")
  string(APPEND arrays "const unsigned char png_${index}[] = {\n    ${bytes}};\n")
  string(APPEND spans "      std::span<const unsigned char>(png_${index}),\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.part" "// Made by cmake/embed_icons.cmake from the program's icon; not to be edited.
#include \"app/icon.hpp\"

namespace vantrel {
namespace {

${arrays}
}  // namespace

std::vector<std::span<const unsigned char>> program_icon_pngs() {
  return {
${spans}  };
}

}  // namespace vantrel
")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
