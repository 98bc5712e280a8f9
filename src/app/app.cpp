#include "app/app.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "input/drop_list.hpp"
#include "input/drop_targets.hpp"
#include "input/pickers.hpp"
#include "merge/merge.hpp"
#include "merge/merge_now.hpp"
#include "platform/process.hpp"
#include "tk/dnd.hpp"
#include "tk/lists.hpp"

namespace vantrel {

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

// Is `name` among the themes of the list `names`?
bool has_theme(tk::Interp& interp, const std::string& names, const char* name) {
  const tk::CallResult at = interp.call({"lsearch", "-exact", names, name});
  return at && *at != "-1";
}

}  // namespace

void use_desktop_dpi(tk::Interp& interp) {
  // A scaling the toolkit refuses leaves its own.
  if (const std::optional<double> dpi = xft_dpi(tk::x_resources(interp)))
    (void)interp.call({"tk", "scaling", tcl_number(*dpi / 72.0)});
}

void choose_theme(tk::Interp& interp) {
  // A theme that cannot be listed or switched to leaves the toolkit's default.
  const tk::CallResult names = interp.call({"ttk::style", "theme", "names"});
  if (!names) return;
  if (has_theme(interp, *names, "vista")) {
    (void)interp.call({"ttk::style", "theme", "use", "vista"});
  } else if (has_theme(interp, *names, "clam")) {
    (void)interp.call({"ttk::style", "theme", "use", "clam"});
  }
}

namespace {

// The window's variables and commands live in their own namespace, which must exist first.
tk::Interp& with_namespace(tk::Interp& interp) {
  interp.check({"namespace", "eval", "::vantrel", ""});
  return interp;
}

}  // namespace

App::App(tk::Interp& root, std::string program_folder)
    : root_(with_namespace(root)),
      program_folder_(std::move(program_folder)),
      settings_(program_folder_) {
  // Sizes meant at 96 DPI, at the scale of this display (its text follows the same scale).
  const WindowSizes sizes =
      window_sizes(dpi_from_scaling(number_of(root_.check({"tk", "scaling"}))));
  root_.check({"wm", "title", ".", "Vantrel - 音视频合并"});
  root_.check(
      {"wm", "geometry", ".", std::to_string(sizes.width) + "x" + std::to_string(sizes.height)});
  root_.check({"ttk::frame", ".content", "-padding", std::to_string(sizes.frame_padding)});
  root_.check({"pack", ".content", "-fill", "both", "-expand", "1"});

  add_command("::vantrel::pick_audio", &App::pick_audio);
  add_command("::vantrel::pick_video", &App::pick_video);
  add_command("::vantrel::pick_outdir", &App::pick_outdir);
  add_command("::vantrel::open_outdir", &App::open_outdir);
  add_command("::vantrel::merge_now", &App::merge_now);
  add_command("::vantrel::reap_children", &App::reap_children);
  window_ = std::make_unique<Window>(root_, settings_, sizes, initial_outdir(settings_.value()));
  set_up_drops();
}

App::~App() = default;

void App::add_command(std::string name, void (App::*action)()) {
  // A failure that ends an action leaves the window running; the action has reported it where
  // it reports anything.
  commands_.push_back(std::make_unique<tk::Command>(
      root_, std::move(name),
      [this, action](const std::vector<std::string>&) {
        (this->*action)();
        return std::string();
      },
      tk::OnFailure::end_silently));
}

void App::pick_audio() {
  vantrel::pick_audio(*window_);
}

void App::pick_video() {
  vantrel::pick_video(*window_);
}

void App::pick_outdir() {
  vantrel::pick_outdir(*window_);
}

void App::open_outdir() {
  if (vantrel::open_outdir(*window_)) schedule_reaping();
}

void App::merge_now() {
  vantrel::merge_now(*window_, program_folder_, timestamp);
}

void App::on_drop_audio(std::string_view data) {
  vantrel::on_drop_audio(*window_, data);
}

void App::on_drop_video(std::string_view data) {
  vantrel::on_drop_video(*window_, data);
}

void App::on_drop_dir(std::string_view data) {
  vantrel::on_drop_dir(*window_, data);
}

void App::on_drop_any(std::string_view data) {
  vantrel::on_drop_any(*window_, data);
}

void App::schedule_reaping() {
  // The opener runs on its own; it is collected once it has exited, without ever blocking.
  if (reap_pending_ || reap_detached_children() == 0) return;
  reap_pending_ = root_.call({"after", "200", "::vantrel::reap_children"}).has_value();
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
      Expected<std::unique_ptr<FileDropWatch>> watch =
          FileDropWatch::start(tk::native_frame(root_, ".").value_or(0),
                               [this](const FileDrop& d) { on_system_drop(d); });
      // A window the system refuses to give drops works without them; there is nothing to
      // install that would change that, so the status line says what the system said.
      if (!watch) {
        window_->set_status("就绪。（拖放不可用：" + describe(watch.error()) + "）");
        return;
      }
      drop_watch_ = std::move(*watch);
      break;
    }
    case DropSource::tkdnd:
      // Drops that cannot be set up leave the window to typing and the pickers, as when the
      // extension is missing.
      if (!register_tkdnd_targets()) {
        window_->set_status(dnd_install_hint(host_desktop));
        return;
      }
      break;
    case DropSource::none:
      window_->set_status(dnd_install_hint(host_desktop));
      return;
  }
  window_->set_status("就绪。（已启用拖放）");
}

bool App::register_tkdnd_targets() {
  const bool repair = tk::tkdnd_garbles_non_ascii(root_);
  // A drop whose handling fails is still taken ("copy"); drops report nothing.
  commands_.push_back(std::make_unique<tk::Command>(
      root_, "::vantrel::drop",
      [this, repair](const std::vector<std::string>& args) {
        if (args.size() != 2) throw std::invalid_argument("usage: drop widget data");
        drop(*window_, route_drop(args[0], drop_targets_),
             repair ? repair_dropped_bytes(args[1]) : args[1]);
        return std::string("copy");
      },
      tk::OnFailure::end_silently, "copy"));
  for (const DropTarget& t : drop_targets_) {
    if (!tk::register_file_drop_target(root_, t.widget, "::vantrel::drop " + t.widget)) {
      // All targets or none: the ones registered so far are taken back.
      for (const DropTarget& any : drop_targets_)
        tk::unregister_file_drop_target(root_, any.widget);
      commands_.pop_back();
      drop_targets_.clear();
      return false;
    }
  }
  return true;
}

void App::on_system_drop(const FileDrop& d) {
  // The toolkit's list form, as the extension delivers drops elsewhere; it reads back as exactly
  // the paths the system gave. A failure here ends at the system's drop callback, silently.
  const std::string data = tk::list_form(d.paths);
  const tk::CallResult under = root_.call(
      {"winfo", "containing", "-displayof", ".", std::to_string(d.x), std::to_string(d.y)});
  drop(*window_, route_drop(under.value_or(""), drop_targets_), data);
}

}  // namespace vantrel
