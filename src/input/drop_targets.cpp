// Drop targets: the three fields take their own drops, the rest of the window takes mixed drops
// and sorts them into the fields.
#include "app/app.hpp"
#include "input/drop_list.hpp"
#include "input/drop_route.hpp"
#include "input/media_kinds.hpp"
#include "platform/file_drops.hpp"
#include "platform/opener.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"
#include "tk/dnd.hpp"

namespace vantrel {

bool load_dnd(tk::Interp& interp) {
  // Where the system delivers file drops itself (Windows), they need no extension.
  if (system_file_drops_supported()) return true;
  return tk::load_tkdnd(interp);
}

std::string dnd_install_hint(Desktop desktop) {
  switch (desktop) {
    case Desktop::windows:
      return "就绪。（如需拖放，请安装 tkdnd：将 tkdnd2.6 文件夹放入程序目录下的 lib 文件夹）";
    case Desktop::macos:
      return "就绪。（如需拖放，请安装 tkdnd：sudo port install tkdnd）";
    case Desktop::other:
      break;
  }
  return "就绪。（如需拖放，请安装 tkdnd：sudo apt install tkdnd）";
}

std::vector<std::string> App::parse_dnd_list(std::string_view data) {
  return parse_drop_list(data);
}

void App::set_up_drops() {
  if (!DnD_AVAILABLE) {
    status_var.set(dnd_install_hint(host_desktop));
    return;
  }
  drop_targets_ = {{audio_entry, DropKind::audio},
                   {video_entry, DropKind::video},
                   {outdir_entry, DropKind::dir},
                   {".", DropKind::any}};
  if (system_file_drops_supported()) {
    SystemError error;
    drop_watch_ = FileDropWatch::start(
        tk::native_frame(root, "."), [this](const FileDrop& d) { on_system_drop(d); }, error);
    // A window that cannot take the system's drops takes the extension's where it is installed
    // beside the program, and otherwise works without drops.
    if (!drop_watch_) {
      if (!tk::load_tkdnd(root)) {
        status_var.set(dnd_install_hint(host_desktop));
        return;
      }
      register_tkdnd_targets();
    }
  } else {
    register_tkdnd_targets();
  }
  status_var.set("就绪。（已启用拖放）");
}

void App::register_tkdnd_targets() {
  const bool repair = tk::tkdnd_garbles_non_ascii(root);
  commands_.push_back(std::make_unique<tk::Command>(
      root, "::vantrel::drop", [this, repair](const std::vector<std::string>& args) {
        if (args.size() != 2) throw std::invalid_argument("usage: drop widget data");
        drop(route_drop(args[0], drop_targets_),
             repair ? repair_latin1_mojibake(args[1]) : args[1]);
        return std::string("copy");
      }));
  for (const DropTarget& t : drop_targets_)
    tk::register_file_drop_target(root, t.widget, "::vantrel::drop " + t.widget);
}

void App::on_system_drop(const FileDrop& d) {
  // Drops report nothing: a failure ends the handler silently.
  try {
    // The toolkit's list form, as the extension delivers drops elsewhere; it reads back as
    // exactly the paths the system gave.
    const std::string data = tcl_list_form(d.paths);
    const tk::CallResult under = root.call(
        {"winfo", "containing", "-displayof", ".", std::to_string(d.x), std::to_string(d.y)});
    drop(route_drop(under.ok ? under.text : "", drop_targets_), data);
  } catch (const std::exception&) {
  }
}

void App::drop(DropKind kind, std::string_view data) {
  // Drops report nothing: a failure ends the handler silently.
  try {
    switch (kind) {
      case DropKind::audio:
        return on_drop_audio(data);
      case DropKind::video:
        return on_drop_video(data);
      case DropKind::dir:
        return on_drop_dir(data);
      case DropKind::any:
        return on_drop_any(data);
    }
  } catch (const std::exception&) {
  }
}

void App::on_drop_audio(std::string_view data) {
  const std::vector<std::string> items = parse_dnd_list(data);
  if (!items.empty()) audio_var.set(items.front());
}

void App::on_drop_video(std::string_view data) {
  const std::vector<std::string> items = parse_dnd_list(data);
  if (!items.empty()) video_var.set(items.front());
}

void App::on_drop_dir(std::string_view data) {
  for (const std::string& item : parse_dnd_list(data)) {
    if (is_directory(item)) {
      outdir_var.set(item);
      save_outdir(item);
      return;
    }
  }
}

void App::on_drop_any(std::string_view data) {
  const std::vector<std::string> items = parse_dnd_list(data);
  if (items.empty()) return;
  // A field counts as empty only when it holds no text at all; spaces count as filled.
  for (const std::string& item : items) {
    if (is_directory(item)) {
      if (outdir_var.get().empty()) {
        outdir_var.set(item);
        save_outdir(item);
      }
    } else if (is_audio(item) && audio_var.get().empty()) {
      audio_var.set(item);
    } else if (is_video(item) && video_var.get().empty()) {
      video_var.set(item);
    }
  }
  if (audio_var.get().empty()) audio_var.set(items[0]);
  if (items.size() > 1 && video_var.get().empty()) video_var.set(items[1]);
}

}  // namespace vantrel
