// The merge's pure rules: the output name, the tool's argument vector, the failure report, and the
// lookup of the FFmpeg executable.
#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_rules.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace vantrel {

/// The local date and time as "yyyyMMdd_HHmmss", the output file's base name.
std::string timestamp();

/// A broken-down time as "yyyyMMdd_HHmmss".
std::string timestamp_of(const std::tm& time);

/// The output folder text joined by the platform's rule with `base` + ".mp4".
std::string output_path(std::string_view folder, std::string_view base, Os os);

/// The 15-element argument vector that copies both streams into the output file.
std::vector<std::string> merge_command(std::string_view tool, std::string_view audio,
                                       std::string_view video, std::string_view output);

/// A path as the tool must receive it, for its inputs and its output alike. The tool reads a word
/// that begins with "-" as an option ("-" alone as standard input), and on POSIX systems a name
/// with a ":" before its first "/" as a protocol ("a:b.m4a"): such a relative path is passed with
/// "./" (".\" on Windows) before it, which names the same file. Any other path is unchanged.
std::string tool_argument(std::string_view path, Os os);

/// What a failed run reports: standard error trimmed of white space, else standard output
/// trimmed, else "Unknown error.". Both texts are already decoded, with line endings as LF.
std::string failure_report(std::string err_text, std::string out_text);

/// How a run of the tool ended, as the window reports it.
enum class MergeOutcome {
  success,
  /// The tool ran but failed: a non-zero exit status, or no output file, or an empty one.
  tool_failed,
  /// The tool's executable does not exist.
  not_found,
  /// Any other failure: the tool could not be started, its output could not be read or decoded,
  /// or the output file could not be examined.
  error,
};

struct MergeResult {
  MergeOutcome outcome = MergeOutcome::error;
  /// tool_failed: the report (see `failure_report`); error: the failure's description.
  std::string text;
};

/// How the judge looks at the output file.
struct OutputQueries {
  /// Whether something is at the path; a query that fails counts as nothing there.
  std::function<bool(const std::string&)> exists;
  /// The file's size.
  std::function<Expected<std::uintmax_t>(const std::string&)> size;
};

/// Judges a run: the start, the output read as text, then exit status 0, then something at
/// `output`, then a size that is not 0. `tool` is the path shown in a description.
MergeResult judge_run(Expected<Finished, RunFailure> run, const std::string& tool,
                      const std::string& output, const OutputQueries& queries);

/// Runs the tool, waits for it and judges the result with this system's file queries. Throws only
/// what running it throws (memory exhausted, a thread that cannot be started).
MergeResult run_and_judge(const RunOptions& run, const std::string& tool,
                          const std::string& output);

/// The description of a start that the system refused (`failure` is not `not_found`).
std::string describe_start_failure(const std::string& tool, const RunFailure& failure);

/// The description of an unexpected failure of a merge; null for one that is no std::exception.
std::string describe_exception(const std::exception* e);

/// The description of output that is not valid text in the system's encoding.
std::string describe_decode_failure(const DecodeError& error);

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

/// `find_ffmpeg` on this system, with its PATH and file system: the executable a merge starts.
ToolChoice which_ffmpeg(std::string_view program_folder);

}  // namespace vantrel
