// Windows' lists of dropped files (DROPFILES, the clipboard's CF_HDROP), read from their bytes
// alone. Pure functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// A list of files in Windows' DROPFILES form, as the system and other programs hand it over in
/// a block of memory (CF_HDROP): the header, then the names from its offset on, each ended by a
/// NUL, the last followed by a second NUL; in UTF-16 where the header says so, else in the ANSI
/// code page (`ansi_to_text`).
struct DropFilesList {
  /// The point the header names: in the client area of the window dropped on, or outside it
  /// (`non_client`).
  long x = 0, y = 0;
  bool non_client = false;
  std::vector<std::string> paths;
};

/// The list, read only when it is whole: none when the block is shorter than the header, the
/// offset lies inside the header or beyond the block, or the names run to the block's end without
/// the second NUL. Another program makes the block, so nothing is read outside it.
std::optional<DropFilesList> read_drop_files(
    std::string_view block, const std::function<std::string(std::string)>& ansi_to_text);

}  // namespace vantrel
