#include "input/drop_targets.hpp"

#include <vector>

#include "input/drop_list.hpp"
#include "input/media_kinds.hpp"
#include "platform/file_drops.hpp"
#include "platform/system.hpp"
#include "tk/dnd.hpp"

namespace vantrel {

DropSource DnD_AVAILABLE = DropSource::none;

DropSource load_dnd(tk::Interp& interp) {
  if (system_file_drops_supported()) return DropSource::system;
  return tk::load_tkdnd(interp) ? DropSource::tkdnd : DropSource::none;
}

std::string dnd_install_hint(Desktop desktop) {
  return desktop == Desktop::macos ? "就绪。（如需拖放，请安装 tkdnd：sudo port install tkdnd）"
                                   : "就绪。（如需拖放，请安装 tkdnd：sudo apt install tkdnd）";
}

void on_drop_audio(DropView& view, std::string_view data) {
  const std::vector<std::string> items = parse_dnd_list(data);
  if (!items.empty()) view.set_audio(items.front());
}

void on_drop_video(DropView& view, std::string_view data) {
  const std::vector<std::string> items = parse_dnd_list(data);
  if (!items.empty()) view.set_video(items.front());
}

void on_drop_dir(DropView& view, std::string_view data) {
  for (const std::string& item : parse_dnd_list(data)) {
    if (is_directory(item)) {
      view.set_outdir(item);
      view.save_outdir(item);
      return;
    }
  }
}

void on_drop_any(DropView& view, std::string_view data) {
  const std::vector<std::string> items = parse_dnd_list(data);
  if (items.empty()) return;
  // A field counts as empty only when it holds no text at all; spaces count as filled.
  for (const std::string& item : items) {
    if (is_directory(item)) {
      if (view.outdir_text().empty()) {
        view.set_outdir(item);
        view.save_outdir(item);
      }
    } else if (is_audio(item) && view.audio_text().empty()) {
      view.set_audio(item);
    } else if (is_video(item) && view.video_text().empty()) {
      view.set_video(item);
    }
  }
  if (view.audio_text().empty()) view.set_audio(items[0]);
  if (items.size() > 1 && view.video_text().empty()) view.set_video(items[1]);
}

void drop(DropView& view, DropKind kind, std::string_view data) {
  switch (kind) {
    case DropKind::audio:
      return on_drop_audio(view, data);
    case DropKind::video:
      return on_drop_video(view, data);
    case DropKind::dir:
      return on_drop_dir(view, data);
    case DropKind::any:
      return on_drop_any(view, data);
  }
}

}  // namespace vantrel
