// Path rules of Windows and of POSIX systems as pure text functions, so that both rule sets are
// tested on any machine. The host's rules are `host_os`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class Os { windows, posix };

#ifdef _WIN32
inline constexpr Os host_os = Os::windows;
#else
inline constexpr Os host_os = Os::posix;
#endif

/// Joins a folder and a file name. Windows inserts a backslash unless the folder is empty, ends in
/// "/" or "\", or is a drive letter with its colon alone; POSIX inserts "/" unless the folder is
/// empty or ends in "/". The folder is otherwise kept as it is.
std::string join_path(std::string_view folder, std::string_view name, Os os);

/// The extension of the last component, dot included and lower-cased (ASCII letters only), or ""
/// when there is none. Leading dots of the component do not start an extension.
std::string path_extension(std::string_view path, Os os);

/// Splits a search-path list at every separator (";" on Windows, ":" elsewhere), keeping empty
/// entries; quotes do not protect a separator.
std::vector<std::string> split_search_path(std::string_view list, Os os);

/// Removes double quotes from both ends, any number, and nothing else.
std::string strip_outer_double_quotes(std::string_view entry);

/// Makes `path` absolute against `cwd` (itself absolute) and removes "." and ".." components and
/// doubled separators, without looking at the file system. On Windows the result uses backslashes.
std::string normalise_absolute(std::string_view path, std::string_view cwd, Os os);

/// The folder part of a path (everything before the last separator); "" when there is none.
/// The root keeps its separator ("/" stays "/", "C:\x" gives "C:\").
std::string parent_folder(std::string_view path, Os os);

/// True if the path holds a folder separator (the platform's ones).
bool has_separator(std::string_view path, Os os);

/// The folder of the running program, from the path it was started by. A path without a separator
/// is looked up along `search_path` as the system does for a bare command name (the first entry
/// where `is_program` holds); when none matches, the working directory counts as its folder.
std::string program_folder_from(std::string_view argv0, std::string_view cwd,
                                std::string_view search_path, Os os,
                                const std::function<bool(const std::string&)>& is_program);

}  // namespace vantrel
