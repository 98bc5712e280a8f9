#include "app/window.hpp"

#include "tk/dialogs.hpp"

namespace vantrel {
namespace {

// A bare number is a distance in screen pixels to Tk, so values passed here must already be scaled
// for the display.
std::string px(int pixels) {
  return std::to_string(pixels);
}

}  // namespace

// The variables take their names from widgets_, which the class declares ahead of them; members
// are initialised in that order, so it must stay so.
Window::Window(tk::Interp& root, const WindowSizes& sizes, std::string_view outdir)
    : root_(root),
      audio_(root, widgets_.audio_var),
      video_(root, widgets_.video_var),
      outdir_(root, widgets_.outdir_var),
      status_(root, widgets_.status_var) {
  // The window's variables and commands live in their own namespace, which must exist first.
  root_.check({"namespace", "eval", widgets_.tcl_namespace, ""});
  root_.check({"ttk::frame", widgets_.content, "-padding", std::to_string(sizes.frame_padding)});
  root_.check({"pack", widgets_.content, "-fill", "both", "-expand", "1"});
  audio_.set("");
  video_.set("");
  outdir_.set(outdir);
  build_field_rows(sizes);
  build_actions_and_status(sizes);
}

void Window::build_field_rows(const WindowSizes& sizes) {
  const Widgets& w = widgets_;
  struct Row {
    std::string frame, label_widget, label;
    const tk::Var& var;
    std::string entry, browse, browse_command;
  };
  const Row rows[] = {
      {w.audio_row, w.audio_label, std::string(window_texts::audio_label), audio_, w.audio_entry,
       w.audio_browse, w.pick_audio_command},
      {w.video_row, w.video_label, std::string(window_texts::video_label), video_, w.video_entry,
       w.video_browse, w.pick_video_command},
      {w.outdir_row, w.outdir_label, std::string(window_texts::outdir_label), outdir_,
       w.outdir_entry, w.outdir_browse, w.pick_outdir_command},
  };
  for (const Row& row : rows) {
    root_.check({"ttk::frame", row.frame});
    root_.check(
        {"pack", row.frame, "-side", "top", "-fill", "x", "-pady", "0 " + px(sizes.row_gap)});
    root_.check({"ttk::label", row.label_widget, "-text", row.label, "-width", "12"});
    root_.check({"pack", row.label_widget, "-side", "left"});
    root_.check({"ttk::entry", row.entry, "-textvariable", row.var.name()});
    root_.check({"pack", row.entry, "-side", "left", "-fill", "x", "-expand", "1"});
    root_.check({"ttk::button", row.browse, "-text", std::string(window_texts::browse), "-command",
                 row.browse_command});
    root_.check({"pack", row.browse, "-side", "left", "-padx", px(sizes.button_gap) + " 0"});
  }
  root_.check({"ttk::button", w.outdir_open, "-text", std::string(window_texts::open_outdir),
               "-command", w.open_outdir_command});
  root_.check({"pack", w.outdir_open, "-side", "left", "-padx", px(sizes.button_gap) + " 0"});
}

void Window::build_actions_and_status(const WindowSizes& sizes) {
  const Widgets& w = widgets_;
  root_.check({"ttk::frame", w.actions_row});
  root_.check(
      {"pack", w.actions_row, "-side", "top", "-fill", "x", "-pady", "0 " + px(sizes.actions_gap)});
  root_.check({"ttk::button", w.merge_btn, "-text", std::string(window_texts::merge), "-command",
               w.merge_now_command});
  root_.check({"pack", w.merge_btn, "-side", "left"});
  root_.check({"ttk::label", w.name_hint, "-text", std::string(window_texts::name_hint)});
  root_.check({"pack", w.name_hint, "-side", "left", "-padx", px(sizes.hint_gap) + " 0"});

  status_.set("就绪。");
  root_.check(
      {"ttk::label", w.status_label, "-textvariable", status_.name(), "-foreground", "#555"});
  root_.check(
      {"pack", w.status_label, "-side", "top", "-fill", "x", "-pady", px(sizes.status_gap) + " 0"});
}

// A change that holds an empty string still counts as a change and clears its field.
void Window::set_fields(const FieldChanges& changes) {
  if (changes.audio) audio_.set(*changes.audio);
  if (changes.video) video_.set(*changes.video);
  if (changes.outdir) outdir_.set(*changes.outdir);
}

void Window::set_merge_enabled(bool enabled) {
  root_.check({widgets_.merge_btn, "configure", "-state", enabled ? "normal" : "disabled"});
}

// Without this, a text set before long work in the same handler would be drawn only once control
// is back in the event loop.
void Window::show_changes() {
  // Redraw only: idle tasks handle no user input.
  root_.check({"update", "idletasks"});
}

void Window::show_info(std::string_view title, std::string_view text) {
  tk::message_box(root_, tk::BoxIcon::info, title, text);
}

void Window::show_error(std::string_view title, std::string_view text) {
  tk::message_box(root_, tk::BoxIcon::error, title, text);
}

void Window::show(const Notice& notice) {
  tk::message_box(root_,
                  notice.kind == Notice::Kind::warning ? tk::BoxIcon::warning : tk::BoxIcon::error,
                  notice.title, notice.text);
}

// The output folder and the status line keep their texts; the focus moves so that typing continues
// in the audio field.
void Window::clear_inputs() {
  audio_.set("");
  video_.set("");
  root_.check({"focus", widgets_.audio_entry});
}

std::string Window::open_file(const FileDialog& dialog) {
  std::vector<tk::FileType> types;
  for (const FileFilter& f : dialog.filters) types.emplace_back(f.label, f.patterns);
  return tk::open_file_dialog(root_, dialog.title, types, widgets_.file_type_var);
}

std::string Window::choose_folder(std::string_view title) {
  return tk::choose_directory_dialog(root_, title);
}

}  // namespace vantrel
