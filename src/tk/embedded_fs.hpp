// Files compiled into the program, served to Tcl read-only through its filesystem interface, so
// that `source`, `open`, `glob`, `file`, `encoding` and the package index read them as they read
// files on disk.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace tk {

struct EmbeddedFile {
  std::string_view path;  // below the mount folder, with "/": "tcl8.6/init.tcl"
  std::string_view data;
};

/// Serves `files` under the folder `root`, an absolute path that names nothing on disk (the
/// program's own file followed by "/lib", as starpacks do). The folders are those the files'
/// paths name. Fails when Tcl refuses the filesystem or `root` is mounted already.
vantrel::Expected<void, std::string> mount_embedded_files(std::string_view root,
                                                          std::span<const EmbeddedFile> files);

/// The Tcl/Tk script library compiled into this program (tcl8.6/..., tk8.6/...); empty where it
/// uses the installed one.
std::span<const EmbeddedFile> embedded_library();

/// Lets the system take back the memory of the pages of `embedded_library()` that start-up read
/// (the scripts it ran): they stay in the program's file, from which a later read (a script
/// loaded when first needed) takes them again.
void release_embedded_library_pages();

}  // namespace tk
