// Replacing a file's whole content atomically: a temporary file beside it, flushed, then renamed
// over it. The temporary files' names are made and recognised here alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace vantrel {

/// The temporary file a replacement of `path` writes first: `path` + ".tmp-" + the process
/// number + "-" + a number that counts the process's replacements.
std::string temporary_for(std::string_view path, unsigned long process, unsigned count);

/// True when `name` (a file name without folder) is exactly of the form `temporary_for` gives for
/// the file named `target` (also without folder): the two numbers in decimal digits, nothing
/// before or after.
bool is_temporary_for(std::string_view name, std::string_view target);

/// The process number in a name that `is_temporary_for` accepts; none for any other name, or a
/// number too large for the system to hold.
std::optional<unsigned long> temporary_process(std::string_view name, std::string_view target);

/// The file that a replacement of `path` writes: `path` with its symbolic links followed (as
/// far as they lead, also to a file that does not exist yet), so that a link stays a link. On
/// Windows `path` itself.
std::string replacement_target(std::string_view path);

/// Replaces the file's whole content so that a failed or interrupted write leaves the old file
/// whole. Where `path` is a symbolic link, the file it leads to is replaced and the link stays.
/// An existing file keeps its permission bits; one that its user may not write (no write
/// permission, or, on Windows, the read-only attribute) is left unchanged and the call fails.
/// No temporary file is left behind on failure.
Expected<void> write_file_replacing(std::string_view path, std::string_view content);

/// Removes the temporary files that replacements of `path` made and a writer that was killed left
/// behind: regular files whose names `is_temporary_for` accepts and whose process no longer runs
/// (`process_is_running`), as a lock file's owner is checked. One whose process runs may be
/// written right now, by another copy of the program. Nothing else is touched. Returns how many
/// were removed; the error of the first one that could not be.
Expected<int> remove_stale_temporaries(std::string_view path);

}  // namespace vantrel
