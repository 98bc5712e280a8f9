#include "app/window.hpp"

#include "tk/dialogs.hpp"

namespace vantrel {
namespace {

std::string px(int pixels) {
  return std::to_string(pixels);
}

}  // namespace

Window::Window(tk::Interp& root, Settings& settings, const WindowSizes& sizes,
               std::string_view outdir)
    : root_(root),
      settings_(settings),
      audio_(root, widgets_.audio_var),
      video_(root, widgets_.video_var),
      outdir_(root, widgets_.outdir_var),
      status_(root, widgets_.status_var) {
  audio_.set("");
  video_.set("");
  outdir_.set(outdir);
  build_field_rows(sizes);
  build_actions_and_status(sizes);
}

void Window::build_field_rows(const WindowSizes& sizes) {
  struct Row {
    std::string frame, label;
    const tk::Var& var;
    std::string entry, browse_command;
  };
  const Row rows[] = {
      {".content.audio", "音频文件：", audio_, widgets_.audio_entry, "::vantrel::pick_audio"},
      {".content.video", "视频文件：", video_, widgets_.video_entry, "::vantrel::pick_video"},
      {".content.outdir", "输出目录：", outdir_, widgets_.outdir_entry, "::vantrel::pick_outdir"},
  };
  for (const Row& row : rows) {
    root_.check({"ttk::frame", row.frame});
    root_.check(
        {"pack", row.frame, "-side", "top", "-fill", "x", "-pady", "0 " + px(sizes.row_gap)});
    root_.check({"ttk::label", row.frame + ".label", "-text", row.label, "-width", "12"});
    root_.check({"pack", row.frame + ".label", "-side", "left"});
    root_.check({"ttk::entry", row.entry, "-textvariable", row.var.name()});
    root_.check({"pack", row.entry, "-side", "left", "-fill", "x", "-expand", "1"});
    root_.check(
        {"ttk::button", row.frame + ".browse", "-text", "浏览...", "-command", row.browse_command});
    root_.check(
        {"pack", row.frame + ".browse", "-side", "left", "-padx", px(sizes.button_gap) + " 0"});
  }
  root_.check({"ttk::button", ".content.outdir.open", "-text", "打开目录", "-command",
               "::vantrel::open_outdir"});
  root_.check(
      {"pack", ".content.outdir.open", "-side", "left", "-padx", px(sizes.button_gap) + " 0"});
}

void Window::build_actions_and_status(const WindowSizes& sizes) {
  root_.check({"ttk::frame", ".content.actions"});
  root_.check({"pack", ".content.actions", "-side", "top", "-fill", "x", "-pady",
               "0 " + px(sizes.actions_gap)});
  root_.check(
      {"ttk::button", widgets_.merge_btn, "-text", "开始合并", "-command", "::vantrel::merge_now"});
  root_.check({"pack", widgets_.merge_btn, "-side", "left"});
  root_.check(
      {"ttk::label", ".content.actions.hint", "-text", " 输出文件名 = yyyyMMdd_HHmmss.mp4"});
  root_.check(
      {"pack", ".content.actions.hint", "-side", "left", "-padx", px(sizes.hint_gap) + " 0"});

  status_.set("就绪。");
  root_.check(
      {"ttk::label", ".content.status", "-textvariable", status_.name(), "-foreground", "#555"});
  root_.check({"pack", ".content.status", "-side", "top", "-fill", "x", "-pady",
               px(sizes.status_gap) + " 0"});
}

void Window::set_merge_enabled(bool enabled) {
  root_.check({widgets_.merge_btn, "configure", "-state", enabled ? "normal" : "disabled"});
}

void Window::show_changes() {
  // Redraw only: idle tasks handle no user input.
  root_.check({"update", "idletasks"});
}

void Window::show_info(std::string_view title, std::string_view text) {
  tk::message_box(root_, tk::BoxIcon::info, title, text);
}

void Window::show_warning(std::string_view title, std::string_view text) {
  tk::message_box(root_, tk::BoxIcon::warning, title, text);
}

void Window::show_error(std::string_view title, std::string_view text) {
  tk::message_box(root_, tk::BoxIcon::error, title, text);
}

void Window::clear_inputs() {
  audio_.set("");
  video_.set("");
  root_.check({"focus", widgets_.audio_entry});
}

std::string Window::open_file(const FileDialog& dialog) {
  std::vector<tk::FileType> types;
  for (const FileFilter& f : dialog.filters) types.emplace_back(f.label, f.patterns);
  return tk::open_file_dialog(root_, dialog.title, types, "::vantrel::file_type");
}

std::string Window::choose_folder(std::string_view title) {
  return tk::choose_directory_dialog(root_, title);
}

}  // namespace vantrel
