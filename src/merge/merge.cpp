/*
 * Covers one ffmpeg run from finding the executable to reducing what came back to a MergeResult.
 * The path find_ffmpeg chooses becomes the first argument of merge_command, whose file paths the
 * caller first passes through tool_argument; run_and_judge then runs the arguments and hands the
 * outcome to judge_run. Both find_ffmpeg and judge_run receive their file checks as functions, so
 * their decisions can be exercised without a real disk. No state is kept between calls.
 */
#include "merge/merge.hpp"

#include <new>

#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {

std::string timestamp() {
  return timestamp_of(local_time());
}

std::string timestamp_of(const std::tm& time) {
  // Eight date digits, an underscore and six time digits take 15 characters plus the terminator.
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &time);
  return buf;
}

std::string output_path(std::string_view folder, std::string_view base, Os os) {
  return join_path(folder, std::string(base) + ".mp4", os);
}

std::vector<std::string> merge_command(std::string_view tool, std::string_view audio,
                                       std::string_view video, std::string_view output) {
  // With -y an existing output is overwritten and with -nostdin ffmpeg does not read standard
  // input, so a run does not stop to ask. Each -i applies to the path right after it, and the
  // output comes last.
  return {std::string(tool), "-hide_banner", "-loglevel",        "error", "-y",
          "-nostdin",        "-i",           std::string(audio), "-i",    std::string(video),
          "-acodec",         "copy",         "-vcodec",          "copy",  std::string(output)};
}

std::string tool_argument(std::string_view path, Os os) {
  const bool option_like = !path.empty() && path.front() == '-';
  // An absolute POSIX path begins with "/", so it never has a ":" before its first "/".
  const std::size_t colon = path.find(':');
  // Windows is exempt because a drive path such as "C:\a.mp3" has a colon too. On POSIX "a:b.m4a"
  // becomes "./a:b.m4a", while "dir/a:b.m4a" stays as it is: the text before its colon, "dir/a",
  // contains a slash.
  const bool protocol_like = os == Os::posix && colon != std::string_view::npos &&
                             path.substr(0, colon).find('/') == std::string_view::npos;
  if (!option_like && !protocol_like) return std::string(path);
  return (os == Os::windows ? ".\\" : "./") + std::string(path);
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

std::string describe_start_failure(const std::string& tool, const RunFailure& failure) {
  if (failure.kind == RunFailureKind::loader_missing) {
    return "无法启动 " + tool + "：文件存在，但无法运行，可能缺少它所需的解释器、加载器或库。（" +
           describe(failure.error) + "）";
  }
  return "无法启动 " + tool + "：" + describe(failure.error);
}

std::string describe_exception(const std::exception* e) {
  // Null comes from a catch-all handler, which has no exception object to describe.
  if (!e) return "合并时发生未知错误。";
  if (dynamic_cast<const std::bad_alloc*>(e))
    return "内存不足，无法完成合并（" + std::string(e->what()) + "）。";
  return e->what();
}

std::string describe_decode_failure(const DecodeError& error) {
  // An unsupported encoding is reported by its system error; the byte position matters only when
  // decoding itself failed.
  if (error.unsupported) {
    return "不支持的系统编码 " + error.encoding + "：" + describe(*error.unsupported);
  }
  // The offset counts from 0 and the message from 1, so offset 0 is shown as byte 1; a missing
  // offset is shown as byte 1 too.
  return "无法按 " + error.encoding + " 解码 ffmpeg 的输出：第 " +
         std::to_string(error.offset.value_or(0) + 1) + " 个字节无效。";
}

namespace {

// The tool's output as text, or the description of why it is not text.
Expected<std::string, std::string> decode_output(std::string& bytes) {
  // The caller's buffer is moved from, so each stream can be decoded only once.
  Expected<std::string, DecodeError> text = decode_system_text(std::move(bytes));
  if (!text) return Unexpected(describe_decode_failure(text.error()));
  return normalise_line_endings(std::move(*text));
}

// Why a run that did not finish failed.
MergeResult run_failure(const RunFailure& failure, const std::string& tool) {
  switch (failure.kind) {
    case RunFailureKind::not_found:
      // No text is needed: the outcome alone selects the message shown.
      return {MergeOutcome::not_found, {}};
    case RunFailureKind::wait_failed:
      return {MergeOutcome::error, "读取 ffmpeg 的输出失败：" + describe(failure.error)};
    case RunFailureKind::loader_missing:
    case RunFailureKind::start_failed:
      // Both kinds share the return below, where describe_start_failure tells them apart.
      break;
  }
  return {MergeOutcome::error, describe_start_failure(tool, failure)};
}

}  // namespace

MergeResult judge_run(Expected<Finished, RunFailure> run, const std::string& tool,
                      const std::string& output, const OutputQueries& queries) {
  if (!run) return run_failure(run.error(), tool);
  // Output that is not valid text fails the merge whatever the tool's result.
  Expected<std::string, std::string> err_text = decode_output(run->err);
  if (!err_text) return {MergeOutcome::error, err_text.error()};
  Expected<std::string, std::string> out_text = decode_output(run->out);
  if (!out_text) return {MergeOutcome::error, out_text.error()};

  // Calling this moves both texts away, so it may run only once; each use below returns at once.
  const auto failed = [&] {
    return MergeResult{MergeOutcome::tool_failed,
                       failure_report(std::move(*err_text), std::move(*out_text))};
  };
  if (run->exit_code != 0) return failed();
  // Asked before the size, so that a missing file yields the tool's own report and not an error
  // about examining it.
  if (!queries.exists(output)) return failed();
  const Expected<std::uintmax_t> size = queries.size(output);
  // A size that cannot be read says nothing about the tool's work, so it is an error and not
  // tool_failed.
  if (!size)
    return {MergeOutcome::error, "无法检查输出文件 " + output + "：" + describe(size.error())};
  if (*size == 0) return failed();
  return {MergeOutcome::success, {}};
}

MergeResult run_and_judge(const RunOptions& run, const std::string& tool,
                          const std::string& output) {
  return judge_run(run_captured(run), tool, output,
                   {.exists = [](const std::string& p) { return path_exists(p); },
                    .size = [](const std::string& p) { return file_size(p); }});
}

std::string ffmpeg_name(Os os) {
  return os == Os::windows ? "ffmpeg.exe" : "ffmpeg";
}

ToolChoice find_ffmpeg(std::string_view search_path, std::string_view program_folder, Os os,
                       const std::function<bool(const std::string&)>& is_regular_file) {
  const std::string name = ffmpeg_name(os);
  for (const std::string& entry : split_search_path(search_path, os)) {
    // A PATH entry may be wrapped in double quotes, which are not part of the folder's name.
    const std::string candidate = join_path(strip_outer_double_quotes(entry), name, os);
    // The candidate already names its folder, so the system must not search again.
    if (is_regular_file(candidate)) return {candidate, SearchPath::no};
  }
  const std::string beside = join_path(program_folder, name, os);
  if (is_regular_file(beside)) return {beside, SearchPath::no};
  // Nothing was found, so the bare name goes out with the system's own search switched on.
  return {name, SearchPath::yes};
}

ToolChoice which_ffmpeg(std::string_view program_folder) {
  return find_ffmpeg(env_search_path(), program_folder, host_os,
                     [](const std::string& p) { return is_regular_file(p); });
}

}  // namespace vantrel
