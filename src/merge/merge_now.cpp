#include "merge/merge_now.hpp"

#include "merge/merge.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {
namespace {

// The first check the three trimmed fields fail, as the text of its box; null when all pass.
const char* failed_check(const std::string& audio, const std::string& video,
                         const std::string& outdir) {
  if (!is_regular_file(audio)) return "请选择有效的音频文件。";
  if (!is_regular_file(video)) return "请选择有效的视频文件。";
  if (outdir.empty()) return "请选择输出目录。";
  if (!is_directory(outdir)) return "输出目录不存在。";
  return nullptr;
}

// Running the tool, judging its result and showing the report of a failed run are the guarded
// step: whatever fails there, memory exhausted while the output is gathered or a thread that
// cannot be started included, is an error of the merge, reported in its box.
MergeResult run_guarded(MergeView& view, const RunOptions& run, const std::string& tool,
                        const std::string& output) {
  try {
    MergeResult result = run_and_judge(run, tool, output);
    if (result.outcome == MergeOutcome::tool_failed) view.show_error("合并失败", result.text);
    return result;
  } catch (const std::exception& e) {
    return {MergeOutcome::error, describe_exception(&e)};
  } catch (...) {
    return {MergeOutcome::error, describe_exception(nullptr)};
  }
}

// Enables the merge button again when `now` is called or, at the latest, when the action ends.
class ButtonBack {
 public:
  explicit ButtonBack(MergeView& view) : view_(view) {}
  ~ButtonBack() {
    // The action is ending with a failure of its own, which goes on to the caller; a second one
    // here would end the program.
    try {
      now();
    } catch (...) {
    }
  }
  ButtonBack(const ButtonBack&) = delete;
  ButtonBack& operator=(const ButtonBack&) = delete;
  void now() {
    if (armed_) view_.set_merge_enabled(true);
    armed_ = false;
  }

 private:
  MergeView& view_;
  bool armed_ = true;
};

void report(MergeView& view, const MergeResult& result, const std::string& output,
            ButtonBack& button) {
  switch (result.outcome) {
    case MergeOutcome::success:
      button.now();
      view.set_status("成功：" + output);
      view.show_info("完成", "合并成功：\n" + output);
      view.clear_inputs();
      return;
    case MergeOutcome::tool_failed:
      view.set_status("失败。");  // the box was shown in the guarded step
      return;
    case MergeOutcome::not_found:
      view.show_error(
          "未找到 ffmpeg",
          "未找到 ffmpeg 可执行文件。\n请将 ffmpeg.exe 放在本脚本同目录，或添加到 PATH。");
      view.set_status("未找到 ffmpeg。");
      return;
    case MergeOutcome::error:
      view.show_error("错误", result.text);
      view.set_status("错误。");
      return;
  }
}

}  // namespace

void merge_now(MergeView& view, std::string_view program_folder,
               const std::function<std::string()>& base_name) {
  const std::string audio = trim_field(view.audio_text());
  const std::string video = trim_field(view.video_text());
  const std::string outdir = trim_field(view.outdir_text());
  if (const char* problem = failed_check(audio, video, outdir))
    return view.show_error("错误", problem);

  const ToolChoice tool = which_ffmpeg(program_folder);
  const std::string output = output_path(outdir, base_name(), host_os);
  const RunOptions run{
      .args = merge_command(tool.path, tool_argument(audio, host_os), tool_argument(video, host_os),
                            tool_argument(output, host_os)),
      .search = tool.search};

  view.set_merge_enabled(false);
  view.set_status("正在合并...");
  // From here on the button comes back whichever way the action ends.
  ButtonBack button(view);
  view.show_changes();
  report(view, run_guarded(view, run, tool.path, output), output, button);
}

}  // namespace vantrel
