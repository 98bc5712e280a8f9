// The merge action: check the fields, run the FFmpeg program with stream copy, report the outcome.
#include "app/app.hpp"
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

// Running the tool and judging its result are guarded: whatever fails there, memory exhausted
// while the output is gathered or a thread that cannot be started included, is an error of the
// merge, reported in its box.
MergeResult run_guarded(const RunOptions& run, const std::string& tool, const std::string& output) {
  try {
    return run_and_judge(run, tool, output);
  } catch (const std::exception& e) {
    return {MergeOutcome::error, describe_exception(&e)};
  } catch (...) {
    return {MergeOutcome::error, describe_exception(nullptr)};
  }
}

}  // namespace

void App::merge_now() {
  const std::string audio = trim_field(audio_var.get());
  const std::string video = trim_field(video_var.get());
  const std::string outdir = trim_field(outdir_var.get());
  if (const char* problem = failed_check(audio, video, outdir))
    return show_box(Icon::error, "错误", problem);

  const ToolChoice tool = locate_ffmpeg(program_folder);
  const std::string output = output_path(outdir, timestamp(), host_os);
  const RunOptions run{
      .args = merge_command(tool.path, tool_argument(audio, host_os), tool_argument(video, host_os),
                            tool_argument(output, host_os)),
      .search = tool.search};

  set_merge_enabled(false);
  status_var.set("正在合并...");
  // From here on the button comes back whichever way the action ends.
  MergeButtonBack button_back(*this);
  // Redraw only: idle tasks handle no user input, so no second merge can start.
  root.check({"update", "idletasks"});

  MergeResult result = run_guarded(run, tool.path, output);
  if (result.outcome == MergeOutcome::tool_failed) {
    // Showing the report is guarded too: a box that cannot be shown is an error of the merge.
    try {
      show_box(Icon::error, "合并失败", result.text);
    } catch (const std::exception& e) {
      result = {MergeOutcome::error, describe_exception(&e)};
    }
  }

  switch (result.outcome) {
    case MergeOutcome::success:
      button_back.now();
      status_var.set("成功：" + output);
      show_box(Icon::info, "完成", "合并成功：\n" + output);
      audio_var.set("");
      video_var.set("");
      root.check({"focus", audio_entry});
      return;
    case MergeOutcome::tool_failed:
      status_var.set("失败。");
      return;
    case MergeOutcome::not_found:
      show_box(Icon::error, "未找到 ffmpeg",
               "未找到 ffmpeg 可执行文件。\n请将 ffmpeg.exe 放在本脚本同目录，或添加到 PATH。");
      status_var.set("未找到 ffmpeg。");
      return;
    case MergeOutcome::error:
      show_box(Icon::error, "错误", result.text);
      status_var.set("错误。");
      return;
  }
}

App::MergeButtonBack::~MergeButtonBack() {
  try {
    now();
  } catch (...) {
    // The window is going away with the failure that ended the action.
  }
}

void App::MergeButtonBack::now() {
  if (armed_) app_.set_merge_enabled(true);
  armed_ = false;
}

}  // namespace vantrel
