#include "app/app.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "platform/path_rules.hpp"

namespace vantrel {

bool DnD_AVAILABLE = false;

namespace {

// Numbers cross to Tcl and back in its own notation, whatever the locale's decimal separator.
std::string tcl_number(double value) {
  char buf[64];
  const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
  return error == std::errc() ? std::string(buf, end) : "0";
}

double number_of(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

void use_desktop_dpi(tk::Interp& interp) {
  if (const std::optional<double> dpi = xft_dpi(tk::x_resources(interp)))
    interp.call({"tk", "scaling", tcl_number(*dpi / 72.0)});
}

void choose_theme(tk::Interp& interp) {
  const tk::CallResult names = interp.call({"ttk::style", "theme", "names"});
  if (!names.ok) return;
  const tk::CallResult has_vista = interp.call({"lsearch", "-exact", names.text, "vista"});
  const tk::CallResult has_clam = interp.call({"lsearch", "-exact", names.text, "clam"});
  if (has_vista.ok && has_vista.text != "-1") {
    interp.call({"ttk::style", "theme", "use", "vista"});
  } else if (has_clam.ok && has_clam.text != "-1") {
    interp.call({"ttk::style", "theme", "use", "clam"});
  }
}

namespace {

// The window's variables and commands live in their own namespace, which must exist first.
tk::Interp& with_namespace(tk::Interp& interp) {
  interp.check({"namespace", "eval", "::vantrel", ""});
  return interp;
}

}  // namespace

App::App(tk::Interp& root_, std::string program_folder_)
    : root(with_namespace(root_)),
      program_folder(std::move(program_folder_)),
      audio_var(root, "::vantrel::audio_var"),
      video_var(root, "::vantrel::video_var"),
      outdir_var(root, "::vantrel::outdir_var"),
      status_var(root, "::vantrel::status_var") {
  // Sizes meant at 96 DPI, at the scale of this display (its text follows the same scale).
  sizes_ = window_sizes(dpi_from_scaling(number_of(root.check({"tk", "scaling"}))));
  root.check({"wm", "title", ".", "Vantrel - 音视频合并"});
  root.check(
      {"wm", "geometry", ".", std::to_string(sizes_.width) + "x" + std::to_string(sizes_.height)});
  root.check({"ttk::frame", ".content", "-padding", std::to_string(sizes_.frame_padding)});
  root.check({"pack", ".content", "-fill", "both", "-expand", "1"});

  config_path = join_path(program_folder, settings_file_name, host_os);
  settings = load_settings();
  outdir_var.set(initial_outdir(settings));

  add_command("::vantrel::pick_audio", &App::pick_audio);
  add_command("::vantrel::pick_video", &App::pick_video);
  add_command("::vantrel::pick_outdir", &App::pick_outdir);
  add_command("::vantrel::open_outdir", &App::open_outdir);
  add_command("::vantrel::merge_now", &App::merge_now);
  add_command("::vantrel::reap_children", &App::reap_children);
  build_rows();
  set_up_drops();
}

App::~App() = default;

void App::add_command(std::string name, void (App::*action)()) {
  commands_.push_back(std::make_unique<tk::Command>(
      root, std::move(name), [this, action](const std::vector<std::string>&) {
        // A failure that ends an action leaves the window running: it is not raised into Tk,
        // which would show its own error dialog.
        try {
          (this->*action)();
        } catch (const std::exception&) {
        }
        return std::string();
      }));
}

void App::build_rows() {
  struct Row {
    std::string frame, label;
    tk::Var* var;
    std::string* entry;
    std::string browse_command;
  };
  const Row rows[] = {
      {".content.audio", "音频文件：", &audio_var, &audio_entry, "::vantrel::pick_audio"},
      {".content.video", "视频文件：", &video_var, &video_entry, "::vantrel::pick_video"},
      {".content.outdir", "输出目录：", &outdir_var, &outdir_entry, "::vantrel::pick_outdir"},
  };
  const auto px = [](int pixels) { return std::to_string(pixels); };
  for (const Row& row : rows) {
    root.check({"ttk::frame", row.frame});
    root.check(
        {"pack", row.frame, "-side", "top", "-fill", "x", "-pady", "0 " + px(sizes_.row_gap)});
    root.check({"ttk::label", row.frame + ".label", "-text", row.label, "-width", "12"});
    root.check({"pack", row.frame + ".label", "-side", "left"});
    *row.entry = row.frame + ".entry";
    root.check({"ttk::entry", *row.entry, "-textvariable", row.var->name()});
    root.check({"pack", *row.entry, "-side", "left", "-fill", "x", "-expand", "1"});
    root.check(
        {"ttk::button", row.frame + ".browse", "-text", "浏览...", "-command", row.browse_command});
    root.check(
        {"pack", row.frame + ".browse", "-side", "left", "-padx", px(sizes_.button_gap) + " 0"});
  }
  root.check({"ttk::button", ".content.outdir.open", "-text", "打开目录", "-command",
              "::vantrel::open_outdir"});
  root.check(
      {"pack", ".content.outdir.open", "-side", "left", "-padx", px(sizes_.button_gap) + " 0"});

  root.check({"ttk::frame", ".content.actions"});
  root.check({"pack", ".content.actions", "-side", "top", "-fill", "x", "-pady",
              "0 " + px(sizes_.actions_gap)});
  merge_btn = ".content.actions.merge";
  root.check({"ttk::button", merge_btn, "-text", "开始合并", "-command", "::vantrel::merge_now"});
  root.check({"pack", merge_btn, "-side", "left"});
  root.check({"ttk::label", ".content.actions.hint", "-text", " 输出文件名 = yyyyMMdd_HHmmss.mp4"});
  root.check(
      {"pack", ".content.actions.hint", "-side", "left", "-padx", px(sizes_.hint_gap) + " 0"});

  status_var.set("就绪。");
  root.check(
      {"ttk::label", ".content.status", "-textvariable", status_var.name(), "-foreground", "#555"});
  root.check({"pack", ".content.status", "-side", "top", "-fill", "x", "-pady",
              px(sizes_.status_gap) + " 0"});
}

void App::show_box(Icon icon, std::string_view title, std::string_view text) {
  const char* icon_name = icon == Icon::info ? "info" : icon == Icon::warning ? "warning" : "error";
  root.check({"tk_messageBox", "-parent", ".", "-icon", icon_name, "-type", "ok", "-title",
              std::string(title), "-message", std::string(text)});
}

void App::set_merge_enabled(bool enabled) {
  root.check({merge_btn, "configure", "-state", enabled ? "normal" : "disabled"});
}

}  // namespace vantrel
