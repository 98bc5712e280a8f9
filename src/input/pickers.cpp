// The browse buttons and the button that shows the output folder in the file manager.
#include "app/app.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {
namespace {

std::string pick_file(tk::Interp& root, const char* title, const char* label,
                      const char* patterns) {
  // The type variable names the filter that is selected when the dialog opens.
  root.set_var("::vantrel::file_type", label);
  const std::string filetypes = root.check(
      {"list", root.check({"list", label, patterns}), root.check({"list", "所有文件", "*.*"})});
  return root.check({"tk_getOpenFile", "-parent", ".", "-title", title, "-filetypes", filetypes,
                     "-typevariable", "::vantrel::file_type"});
}

}  // namespace

void App::pick_audio() {
  const std::string path = pick_file(root, "选择音频文件", "音频",
                                     "*.aac *.m4a *.mp3 *.wav *.flac *.ogg *.opus *.wma *.ac3");
  if (!path.empty()) audio_var.set(path);
}

void App::pick_video() {
  const std::string path =
      pick_file(root, "选择视频文件", "视频", "*.mp4 *.mkv *.mov *.webm *.m4v *.avi *.ts");
  if (!path.empty()) video_var.set(path);
}

void App::pick_outdir() {
  const std::string path = root.check(
      {"tk_chooseDirectory", "-parent", ".", "-title", "选择输出目录", "-mustexist", "1"});
  if (path.empty()) return;
  outdir_var.set(path);
  save_outdir(path);
}

void App::open_outdir() {
  const std::string folder = trim_field(outdir_var.get());
  if (folder.empty()) return show_box(Icon::warning, "提示", "尚未选择输出目录。");
  if (!is_directory(folder)) return show_box(Icon::error, "错误", "输出目录不存在或不可访问。");
  const OpenResult opened = open_in_file_manager(folder);
  if (!opened.opened) {
    const std::string what =
        opened.program.empty() ? "无法打开文件夹 " + folder : "无法启动 " + opened.program;
    return show_box(Icon::error, "错误", what + "：" + describe(opened.error));
  }
  schedule_reaping();
}

void App::schedule_reaping() {
  // The opener runs on its own; it is collected once it has exited, without ever blocking.
  if (reap_pending_ || reap_detached_children() == 0) return;
  reap_pending_ = root.call({"after", "200", "::vantrel::reap_children"}).ok;
}

void App::reap_children() {
  reap_pending_ = false;
  schedule_reaping();
}

}  // namespace vantrel
