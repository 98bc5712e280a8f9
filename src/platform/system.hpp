// Queries of the host system: environment, working directory, file system, locale.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/expected.hpp"
#include "platform/system_error.hpp"

namespace vantrel {

/// A UTF-8 path or argument as the system's own calls take it: on POSIX systems in the locale's
/// encoding where that is not UTF-8 (unchanged where a character has no form in it); on Windows
/// unchanged, since the wide calls convert.
std::string native_text(std::string_view utf8);

/// The reverse of `native_text`, for what the system gives (the program's path, PATH, the working
/// directory, its messages): UTF-8, unchanged where the bytes are not valid in the encoding.
std::string from_native_text(std::string_view bytes);

/// A UTF-8 path as the standard library's file-system calls take it on this system.
std::filesystem::path to_path(std::string_view utf8);

/// The reverse of `to_path`: a path of the standard library as UTF-8.
std::string from_path(const std::filesystem::path& path);

/// The value of PATH (matched without regard to case on Windows), or "" when it is not set.
std::string env_search_path();

/// The current working directory.
Expected<std::string> current_directory();

/// The folder of the running program from `argv0` (on Windows, from the module's own file name).
std::string program_folder(const char* argv0);

/// File-system tests on UTF-8 paths. They follow symbolic links; an empty path names neither.
bool is_regular_file(std::string_view path);
bool is_directory(std::string_view path);
bool path_exists(std::string_view path);

/// The size of a file.
Expected<std::uintmax_t> file_size(std::string_view path);

/// The whole content of a file.
Expected<std::string> read_file(std::string_view path);

/// Why bytes could not be decoded.
struct DecodeError {
  /// The encoding they were read in ("UTF-8", "GBK", "cp936").
  std::string encoding;
  /// The offset of the first byte that is not valid in it; unset when the system cannot decode
  /// that encoding at all (see `unsupported`).
  std::optional<std::size_t> offset;
  /// What the system reported when it has no decoder for the encoding.
  std::optional<SystemError> unsupported;
};

/// Decodes bytes that a child process printed, strictly, in the system's default text encoding
/// (UTF-8 where the locale names none or only ASCII; on Windows UTF-8 when the bytes are valid
/// UTF-8, else the ANSI code page). Fails where a byte sequence is not valid in it. Text that is
/// already UTF-8 keeps its storage.
Expected<std::string, DecodeError> decode_system_text(std::string bytes);

/// The name of the system's default encoding ("UTF-8", "GBK", "cp936").
std::string system_encoding_name();

/// True when the locale names no encoding or only ASCII, so that UTF-8 stands in for it.
bool locale_encoding_is_unset_or_ascii();

/// The local time now, as the C library breaks it down.
std::tm local_time();

/// True unless the system says that no process of that number runs now, whoever's it would be.
/// A number no process of this system can have (0, or one too large) counts as running: nothing
/// is known of it.
bool process_is_running(unsigned long process);

/// Tells the system that the whole pages inside `bytes`, which the program's file holds (read
/// only), need not stay in memory: they are read from the file again when next used. Does
/// nothing where the system has no such advice (Windows).
void release_file_pages(const void* bytes, std::size_t size);

/// This process's number.
unsigned long current_process();

/// This machine's host name, as the system names it; "" where it gives none.
std::string host_name();

/// What tells this machine, this boot of it and the numbering of its processes apart from any
/// other's: the host name; the boot (Linux: its boot id; Windows and macOS: the time it started,
/// to the minute); and on Linux the namespace of process numbers. A part the system will not
/// give is left empty.
std::string machine_identity();

/// An error number (errno) with the system's text for it.
SystemError errno_error(int code);

/// What a call of the standard library reported, as the system's error.
SystemError error_from(const std::error_code& ec);

}  // namespace vantrel
