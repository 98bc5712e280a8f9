// The merge's pure rules: the output name, the tool's argument vector, the failure report, and the
// lookup of the FFmpeg executable.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_rules.hpp"
#include "platform/process.hpp"

namespace vantrel {

/// The local date and time as "yyyyMMdd_HHmmss", the output file's base name.
std::string timestamp();

/// The output folder text joined by the platform's rule with `base` + ".mp4".
std::string output_path(std::string_view folder, std::string_view base, Os os);

/// The 15-element argument vector that copies both streams into the output file.
std::vector<std::string> merge_command(std::string_view tool, std::string_view audio,
                                       std::string_view video, std::string_view output);

/// The output path as the tool must receive it: the tool reads a word that begins with "-" as an
/// option, never as its output file, so such a (relative) path is passed with "./" (".\" on
/// Windows) before it. Any other path is passed unchanged.
std::string output_argument(std::string_view output, Os os);

/// What a failed run reports: standard error trimmed of white space, else standard output
/// trimmed, else "Unknown error.". Both texts are already decoded, with line endings as LF.
std::string failure_report(std::string err_text, std::string out_text);

/// The executable to start, and whether the system still has to look for it.
struct ToolChoice {
  std::string path;  // exactly as joined: not made absolute, not normalised
  SearchPath search = SearchPath::no;
};

/// "ffmpeg.exe" on Windows, "ffmpeg" elsewhere.
std::string ffmpeg_name(Os os);

/// The first regular file of the executable's name along `search_path`, else the one in the
/// program folder, else the bare name for the system to look up.
ToolChoice find_ffmpeg(std::string_view search_path, std::string_view program_folder, Os os,
                       const std::function<bool(const std::string&)>& is_regular_file);

/// `find_ffmpeg` on this system, with its PATH and file system.
ToolChoice locate_ffmpeg(std::string_view program_folder);

/// The path `locate_ffmpeg` chose, as text.
std::string which_ffmpeg(std::string_view program_folder);

}  // namespace vantrel
