#include "merge/merge.hpp"

#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {

std::string timestamp() {
  return local_timestamp();
}

std::string output_path(std::string_view folder, std::string_view base, Os os) {
  return join_path(folder, std::string(base) + ".mp4", os);
}

std::vector<std::string> merge_command(std::string_view tool, std::string_view audio,
                                       std::string_view video, std::string_view output) {
  return {std::string(tool), "-hide_banner", "-loglevel",        "error", "-y",
          "-nostdin",        "-i",           std::string(audio), "-i",    std::string(video),
          "-acodec",         "copy",         "-vcodec",          "copy",  std::string(output)};
}

std::string output_argument(std::string_view output, Os os) {
  if (output.empty() || output.front() != '-') return std::string(output);
  return (os == Os::windows ? ".\\" : "./") + std::string(output);
}

namespace {

// Trims white space without copying: a tool may have printed megabytes.
std::string trimmed(std::string text) {
  keep_only(text, trim_white_space_view(text));
  return text;
}

}  // namespace

std::string failure_report(std::string err_text, std::string out_text) {
  std::string report = trimmed(std::move(err_text));
  if (report.empty()) report = trimmed(std::move(out_text));
  if (report.empty()) report = "Unknown error.";
  return report;
}

std::string ffmpeg_name(Os os) {
  return os == Os::windows ? "ffmpeg.exe" : "ffmpeg";
}

ToolChoice find_ffmpeg(std::string_view search_path, std::string_view program_folder, Os os,
                       const std::function<bool(const std::string&)>& is_regular_file) {
  const std::string name = ffmpeg_name(os);
  for (const std::string& entry : split_search_path(search_path, os)) {
    const std::string candidate = join_path(strip_outer_double_quotes(entry), name, os);
    if (is_regular_file(candidate)) return {candidate, SearchPath::no};
  }
  const std::string beside = join_path(program_folder, name, os);
  if (is_regular_file(beside)) return {beside, SearchPath::no};
  return {name, SearchPath::yes};
}

ToolChoice locate_ffmpeg(std::string_view program_folder) {
  return find_ffmpeg(env_search_path(), program_folder, host_os,
                     [](const std::string& p) { return is_regular_file(p); });
}

std::string which_ffmpeg(std::string_view program_folder) {
  return locate_ffmpeg(program_folder).path;
}

}  // namespace vantrel
