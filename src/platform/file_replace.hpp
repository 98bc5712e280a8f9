// Replacing a file's whole content atomically: a temporary file beside it, flushed, then renamed
// over it. The temporary files' names are made and recognised here alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace vantrel {

/// A short tag for a machine's identity (`machine_identity`), to name its files by: 16
/// lower-case hexadecimal digits, the same for the same identity everywhere.
std::string machine_tag(std::string_view identity);

/// What the name of a replacement's temporary file tells.
struct TemporaryName {
  /// The tag of the machine, boot and process namespace that made it (`machine_tag`); "" for a
  /// name of the older form, which said nothing of them.
  std::string machine;
  unsigned long process = 0;
  unsigned long count = 0;
  bool operator==(const TemporaryName&) const = default;
};

/// The temporary file a replacement of `path` writes first: `path` + ".tmp-" + the machine's tag
/// + "-" + the process number + "-" + a number that counts the process's replacements.
std::string temporary_for(std::string_view path, std::string_view machine, unsigned long process,
                          unsigned long count);

/// What `name` (a file name without folder) tells when it is exactly of the form `temporary_for`
/// gives for the file named `target` (also without folder), or of the older form without the
/// machine's tag (`target` + ".tmp-" + process + "-" + count): the numbers in decimal digits that
/// fit, nothing before or after. None for any other name.
std::optional<TemporaryName> read_temporary_name(std::string_view name, std::string_view target);

/// True when `read_temporary_name` accepts the name.
bool is_temporary_for(std::string_view name, std::string_view target);

/// When a leftover temporary file may go.
enum class LeftoverRule {
  /// Now: it is named for this very process, which writes none while it clears leftovers, so an
  /// earlier process of the same number made it.
  remove_now,
  /// Once its process has ended: this machine, boot and namespace made it.
  once_its_process_ended,
  /// Once it is a day old: another machine, boot or namespace made it (a folder shared over a
  /// network, say), whose processes cannot be seen from here.
  once_a_day_old,
};

/// The rule for a leftover, judged by the machine that made it.
LeftoverRule leftover_rule(const TemporaryName& name, std::string_view own_machine,
                           unsigned long own_process);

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
/// behind: regular files whose names `read_temporary_name` accepts and whose `leftover_rule` has
/// come true (its process no longer runs, as a lock file's owner is checked, or it was last
/// written a day ago). One whose process runs may be written right now, by another copy of the
/// program. Nothing else is touched. Returns how many were removed; the error of the first one
/// that could not be.
Expected<int> remove_stale_temporaries(std::string_view path);

}  // namespace vantrel
