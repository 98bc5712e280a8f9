// The merge action: check the fields, run the FFmpeg program with stream copy, report the outcome.
#include <stdexcept>

#include "app/app.hpp"
#include "merge/merge.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {
namespace {

// A failure while running the tool or judging its result, shown in the "错误" box.
struct MergeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string decode_output(std::string& bytes) {
  std::string error;
  std::optional<std::string> text = decode_system_text(std::move(bytes), error);
  if (!text) throw MergeError(error);
  return normalise_line_endings(std::move(*text));
}

enum class Judgement { success, tool_failed };

Judgement judge(int exit_code, const std::string& output) {
  if (exit_code != 0) return Judgement::tool_failed;
  if (!path_exists(output)) return Judgement::tool_failed;
  std::string error;
  const std::optional<std::uintmax_t> size = file_size(output, error);
  if (!size) throw MergeError("无法检查输出文件 " + output + "：" + error);
  return *size == 0 ? Judgement::tool_failed : Judgement::success;
}

}  // namespace

void App::merge_now() {
  const std::string audio = trim_field(audio_var.get());
  const std::string video = trim_field(video_var.get());
  const std::string outdir = trim_field(outdir_var.get());

  if (!is_regular_file(audio)) return show_box(Icon::error, "错误", "请选择有效的音频文件。");
  if (!is_regular_file(video)) return show_box(Icon::error, "错误", "请选择有效的视频文件。");
  if (outdir.empty()) return show_box(Icon::error, "错误", "请选择输出目录。");
  if (!is_directory(outdir)) return show_box(Icon::error, "错误", "输出目录不存在。");

  const ToolChoice tool = locate_ffmpeg(program_folder);
  const std::string output = output_path(outdir, timestamp(), host_os);
  RunOptions run{.args = merge_command(tool.path, audio, video, output_argument(output, host_os)),
                 .search = tool.search};

  set_merge_enabled(false);
  status_var.set("正在合并...");
  // Whatever way the action ends from here on, the button must come back.
  struct ReEnable {
    App& app;
    bool armed = true;
    void now() {
      if (armed) app.set_merge_enabled(true);
      armed = false;
    }
    ~ReEnable() {
      try {
        now();
      } catch (...) {
      }
    }
  } re_enable{*this};
  // Redraw only: idle tasks handle no user input, so no second merge can start.
  root.check({"update", "idletasks"});

  // Only running the tool, judging its result and showing a failed run's report are guarded;
  // the "not found" and "错误" boxes are shown outside.
  enum class Outcome { success, not_found, reported, error } outcome = Outcome::success;
  std::string error;
  try {
    RunResult result = run_captured(run);
    if (result.outcome == StartOutcome::not_found) {
      outcome = Outcome::not_found;
    } else {
      if (result.outcome == StartOutcome::failed)
        throw MergeError("无法启动 " + tool.path + "：" + result.error);
      if (result.wait_failed) throw MergeError("读取 ffmpeg 的输出失败：" + result.error);
      std::string err_text = decode_output(result.err);
      std::string out_text = decode_output(result.out);
      if (judge(result.exit_code, output) == Judgement::tool_failed) {
        show_box(Icon::error, "合并失败", failure_report(std::move(err_text), std::move(out_text)));
        outcome = Outcome::reported;
      }
    }
  } catch (const std::exception& e) {
    outcome = Outcome::error;
    error = e.what();
  }

  switch (outcome) {
    case Outcome::not_found:
      show_box(Icon::error, "未找到 ffmpeg",
               "未找到 ffmpeg 可执行文件。\n请将 ffmpeg.exe 放在本脚本同目录，或添加到 PATH。");
      status_var.set("未找到 ffmpeg。");
      re_enable.now();
      return;
    case Outcome::reported:
      status_var.set("失败。");
      re_enable.now();
      return;
    case Outcome::error:
      show_box(Icon::error, "错误", error);
      status_var.set("错误。");
      re_enable.now();
      return;
    case Outcome::success:
      break;
  }

  re_enable.now();
  status_var.set("成功：" + output);
  show_box(Icon::info, "完成", "合并成功：\n" + output);
  audio_var.set("");
  video_var.set("");
  root.check({"focus", audio_entry});
}

}  // namespace vantrel
