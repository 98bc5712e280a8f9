#include "input/pickers.hpp"

#include "input/media_kinds.hpp"
#include "platform/opener.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {
namespace {

template <std::size_t N>
FileDialog media_dialog(const char* title, const char* label,
                        const std::array<std::string_view, N>& exts) {
  FileFilter media{label, {}};
  for (const std::string_view ext : exts) media.patterns.push_back("*" + std::string(ext));
  return {title, {media, {"所有文件", {"*.*"}}}};
}

}  // namespace

FileDialog audio_dialog() {
  return media_dialog("选择音频文件", "音频", AUDIO_EXTS);
}

FileDialog video_dialog() {
  return media_dialog("选择视频文件", "视频", VIDEO_EXTS);
}

void pick_audio(PickerView& view) {
  const std::string path = view.open_file(audio_dialog());
  if (!path.empty()) view.set_audio(path);
}

void pick_video(PickerView& view) {
  const std::string path = view.open_file(video_dialog());
  if (!path.empty()) view.set_video(path);
}

void pick_outdir(PickerView& view) {
  const std::string path = view.choose_folder("选择输出目录");
  if (path.empty()) return;
  view.set_outdir(path);
  view.save_outdir(path);
}

bool open_outdir(PickerView& view) {
  const std::string folder = trim_field(view.outdir_text());
  if (folder.empty()) {
    view.show_warning("提示", "尚未选择输出目录。");
    return false;
  }
  if (!is_directory(folder)) {
    view.show_error("错误", "输出目录不存在或不可访问。");
    return false;
  }
  const Expected<void, OpenFailure> opened = open_in_file_manager(folder);
  if (opened) return true;
  const OpenFailure& failure = opened.error();
  const std::string what =
      failure.program.empty() ? "无法打开文件夹 " + folder : "无法启动 " + failure.program;
  view.show_error("错误", what + "：" + describe(failure.error));
  return false;
}

}  // namespace vantrel
