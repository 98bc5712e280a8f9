#include "app/app.hpp"

#include <optional>
#include <stdexcept>
#include <string>

#include "input/drop_list.hpp"
#include "input/drop_targets.hpp"
#include "input/pickers.hpp"
#include "merge/merge.hpp"
#include "merge/merge_now.hpp"
#include "platform/c_numbers.hpp"
#include "platform/process.hpp"
#include "tk/dialogs.hpp"
#include "tk/dnd.hpp"
#include "tk/widget_boxes.hpp"

namespace vantrel {

namespace {

// The toolkit states numbers in its own notation, whatever the locale's decimal separator.
double number_of(const std::string& text) {
  const std::optional<CNumber> number = read_c_number(text);
  return number ? number->value : 0;
}

}  // namespace

App::App(tk::Interp& root, std::string program_folder)
    : root_(root), program_folder_(std::move(program_folder)), settings_(program_folder_) {
  // Sizes meant at 96 DPI, at the scale of this display (its text follows the same scale).
  const WindowSizes sizes =
      window_sizes(dpi_from_scaling(number_of(root_.check({"tk", "scaling"}))));
  root_.check({"wm", "title", ".", std::string(window_texts::title)});
  root_.check(
      {"wm", "geometry", ".", std::to_string(sizes.width) + "x" + std::to_string(sizes.height)});
  window_ = std::make_unique<Window>(root_, sizes, initial_outdir(settings_.value()));
  const Widgets& w = window_->widgets();
  add_command(w.pick_audio_command, &App::pick_audio);
  add_command(w.pick_video_command, &App::pick_video);
  add_command(w.pick_outdir_command, &App::pick_outdir);
  add_command(w.open_outdir_command, &App::open_outdir);
  add_command(w.merge_now_command, &App::merge_now);
  add_command(w.reap_command, &App::reap_children);
  set_up_drops();
  screen_readers_ =
      connect_screen_readers(root_, std::string(window_texts::title), window_accessibles(w));
}

App::~App() = default;

void App::add_command(const std::string& name, void (App::*action)()) {
  // A failure that ends an action leaves the window running; the action has reported it where
  // it reports anything.
  commands_.push_back(std::make_unique<tk::Command>(
      root_, name,
      [this, action](const std::vector<std::string>&) {
        (this->*action)();
        return std::string();
      },
      tk::OnFailure::end_silently));
}

void App::apply(const FieldChanges& changes) {
  window_->set_fields(changes);
  // The one place that saves the settings file; a save that fails is silent there.
  if (changes.remember) settings_.save_outdir(*changes.remember);
}

void App::pick_audio() {
  apply(chosen(Picker::audio, window_->open_file(audio_dialog())));
}

void App::pick_video() {
  apply(chosen(Picker::video, window_->open_file(video_dialog())));
}

void App::pick_outdir() {
  apply(chosen(Picker::outdir, window_->choose_folder(outdir_dialog_title)));
}

void App::open_outdir() {
  if (const std::optional<Notice> notice = vantrel::open_outdir(window_->outdir_text()))
    window_->show(*notice);
  else
    schedule_reaping();
}

void App::merge_now() {
  vantrel::merge_now(*window_, program_folder_, timestamp);
}

void App::on_drop_audio(const std::vector<std::string>& items) {
  apply(drop_on(DropKind::audio, items, window_->fields()));
}

void App::on_drop_video(const std::vector<std::string>& items) {
  apply(drop_on(DropKind::video, items, window_->fields()));
}

void App::on_drop_dir(const std::vector<std::string>& items) {
  apply(drop_on(DropKind::dir, items, window_->fields()));
}

void App::on_drop_any(const std::vector<std::string>& items) {
  apply(drop_on(DropKind::any, items, window_->fields()));
}

void App::on_drop(DropKind target, const std::vector<std::string>& items) {
  switch (target) {
    case DropKind::audio:
      return on_drop_audio(items);
    case DropKind::video:
      return on_drop_video(items);
    case DropKind::dir:
      return on_drop_dir(items);
    case DropKind::any:
      return on_drop_any(items);
  }
}

void App::schedule_reaping() {
  // The opener runs on its own; it is collected once it has exited, without ever blocking.
  if (reap_pending_ || reap_detached_children() == 0) return;
  reap_pending_ = root_.call({"after", "200", window_->widgets().reap_command}).has_value();
}

void App::reap_children() {
  reap_pending_ = false;
  schedule_reaping();
}

void App::set_up_drops() {
  drop_targets_ = {{widgets().audio_entry, DropKind::audio},
                   {widgets().video_entry, DropKind::video},
                   {widgets().outdir_entry, DropKind::dir},
                   {".", DropKind::any}};
  switch (DnD_AVAILABLE) {
    case DropSource::system: {
      // Over a field or the window a drag is answered "copy"; while a modal box is up, "none".
      Expected<std::unique_ptr<FileDropWatch>, DropWatchRefusal> watch = FileDropWatch::start(
          tk::native_frame(root_, ".").value_or(0),
          [this](const FileDrop& d) { on_system_drop(d); },
          [this](long x, long y) { return !drop_target_at(x, y).empty(); });
      // A window the system refuses to give drops works without them; there is nothing to
      // install that would change that, so the status line says what the system said.
      if (!watch) {
        window_->set_status(drops_unavailable(watch_refusal(watch.error())));
        return;
      }
      drop_watch_ = std::move(*watch);
      break;
    }
    case DropSource::tkdnd:
      // Drops that cannot be set up leave the window to typing and the pickers, and the status
      // line says why: tkdnd is there, so installing it would change nothing.
      if (const Expected<void, std::string> registered = register_tkdnd_targets(); !registered) {
        window_->set_status(drops_unavailable(registered.error()));
        return;
      }
      break;
    case DropSource::none:
      // A tkdnd the program carries can only have failed to load: installing one would not help.
      window_->set_status(DnD_FAILURE.empty() ? dnd_install_hint(host_desktop)
                                              : drops_unavailable(DnD_FAILURE));
      return;
  }
  window_->set_status("就绪。（已启用拖放）");
}

Expected<void, std::string> App::register_tkdnd_targets() {
  // On X11 the program reads each drop's list of files itself, line by line.
  if (std::unique_ptr<tk::Command> reader = tk::read_drop_data_by(
          root_,
          [](std::string_view, const std::string& bytes) { return paths_of_uri_list(bytes); }))
    commands_.push_back(std::move(reader));
  const bool repair = tk::tkdnd_garbles_non_ascii(root_);
  const std::string& command = window_->widgets().drop_command;
  // A drop whose handling fails is still taken ("copy"); drops report nothing. One that comes
  // while a modal box is up is refused, as its positions were.
  commands_.push_back(std::make_unique<tk::Command>(
      root_, command,
      [this, repair](const std::vector<std::string>& args) {
        if (args.size() != 2) throw std::invalid_argument("usage: drop widget data");
        if (tk::modal_dialog_open(root_)) return std::string("refuse_drop");
        on_drop(route_drop(args[0], drop_targets_),
                parse_dnd_list(repair ? repair_dropped_bytes(args[1]) : args[1]));
        return std::string("copy");
      },
      tk::OnFailure::end_silently, "copy"));
  for (const DropTarget& t : drop_targets_) {
    if (const Expected<void, std::string> registered =
            tk::register_file_drop_target(root_, t.widget, command + " " + t.widget);
        !registered) {
      // All targets or none: the ones registered so far are taken back.
      for (const DropTarget& any : drop_targets_)
        tk::unregister_file_drop_target(root_, any.widget);
      commands_.pop_back();
      drop_targets_.clear();
      return registered;
    }
  }
  commands_.push_back(
      tk::find_drop_targets_by(root_, [this](long x, long y) { return drop_target_at(x, y); }));
  return {};
}

std::string App::drop_target_at(long x, long y) {
  // While a modal box is up, drops are refused like clicks.
  if (tk::modal_dialog_open(root_)) return "";
  // A point on none of the widgets (the window's frame) is the window's.
  const Expected<tk::WidgetBox, std::string> boxes = tk::read_widget_boxes(root_, ".");
  const std::string under = boxes ? tk::widget_at(*boxes, x, y) : "";
  const DropTarget* target = nearest_target(under.empty() ? "." : under, drop_targets_);
  return target ? target->widget : "";
}

void App::on_system_drop(const FileDrop& d) {
  // The paths exactly as the system named them. A failure here ends at the system's drop
  // callback, silently.
  const std::string target = drop_target_at(d.x, d.y);
  if (!target.empty()) on_drop(route_drop(target, drop_targets_), d.paths);
}

}  // namespace vantrel
