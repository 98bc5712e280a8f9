/*
 * Builds the media dialogs as plain values, turns a picked path into field changes, and opens the
 * output folder, handing back a notice on failure.
 */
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
  // ".aac" becomes "*.aac"; the order of `exts` is kept.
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

FieldChanges chosen(Picker picker, const std::string& path) {
  FieldChanges changes;
  // An optional holding "" would count as a new text, so a cancelled dialog must leave every
  // member unset or it would blank its field.
  if (path.empty()) return changes;
  switch (picker) {
    case Picker::audio:
      changes.audio = path;
      break;
    case Picker::video:
      changes.video = path;
      break;
    case Picker::outdir:
      changes.outdir = changes.remember = path;
      break;
  }
  return changes;
}

std::optional<Notice> open_outdir(std::string_view outdir_text) {
  const std::string folder = trim_field(outdir_text);
  if (folder.empty()) return Notice{Notice::Kind::warning, "提示", "尚未选择输出目录。"};
  // Checked before the opener starts, so a missing folder gets its own message.
  if (!is_directory(folder))
    return Notice{Notice::Kind::error, "错误", "输出目录不存在或不可访问。"};
  const Expected<void, OpenFailure> opened = open_in_file_manager(folder);
  if (opened) return std::nullopt;
  const OpenFailure& failure = opened.error();
  // An empty program name selects the message about the folder; otherwise the text names the
  // program that did not start.
  const std::string what =
      failure.program.empty() ? "无法打开文件夹 " + folder : "无法启动 " + failure.program;
  return Notice{Notice::Kind::error, "错误", what + "：" + describe(failure.error)};
}

}  // namespace vantrel
