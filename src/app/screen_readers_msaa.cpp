// Screen readers on Windows: each control of the window answers for itself, through the system's
// accessible objects (platform/accessible_objects.hpp), with its role, a name that tells it from
// the others, its text and its state as the toolkit has them now. The frame is the toolkit's
// own window, which the system reads by its title; the boxes and file dialogs are the system's
// own, which speak already. The toolkit moves its focus among the controls itself, with the
// system's on its top window: the system's focus follows it, and tells screen readers.
#include <cstdint>
#include <string>

#include "app/screen_readers.hpp"
#include "platform/accessible_objects.hpp"

namespace vantrel {
namespace {

AccessibleKind kind_of(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::entry:
      return AccessibleKind::editable_text;
    case AccessibleRole::push_button:
      return AccessibleKind::push_button;
    case AccessibleRole::label:
      break;
  }
  return AccessibleKind::static_text;
}

class MsaaReaders final : public ScreenReaders {
 public:
  MsaaReaders(tk::Interp& interp, std::vector<Accessible> controls)
      : interp_(interp), controls_(distinct_names(std::move(controls))) {}

  ~MsaaReaders() override {
    for (const Accessible& c : controls_)
      if (!c.variable.empty()) (void)interp_.call(untrace(c));
  }

  // Makes each control answer; false where one cannot.
  bool start() {
    std::vector<AccessibleControl> made;
    for (const Accessible& a : controls_) {
      const tk::CallResult id = interp_.call({"winfo", "id", a.widget});
      if (!id) return false;
      std::uintptr_t window = 0;
      try {
        window = static_cast<std::uintptr_t>(std::stoull(*id, nullptr, 16));
      } catch (...) {
        return false;
      }
      made.push_back(control(a, window));
    }
    objects_ = AccessibleObjects::start(std::move(made));
    if (!objects_) return false;
    // The Tcl commands the traces and bindings call, each with the widget it names.
    const auto hook = [this](const char* name, void (AccessibleObjects::*tell)(std::size_t)) {
      return std::make_unique<tk::Command>(
          interp_, name,
          [this, tell](const std::vector<std::string>& args) {
            for (std::size_t i = 0; i < controls_.size(); ++i)
              if (!args.empty() && controls_[i].widget == args[0]) (objects_.get()->*tell)(i);
            return std::string();
          },
          tk::OnFailure::end_silently);
    };
    changed_ = hook("::vantrel::accessible_changed", &AccessibleObjects::changed);
    focus_ = hook("::vantrel::accessible_focus", &AccessibleObjects::focused);
    for (const Accessible& c : controls_) {
      if (!c.variable.empty()) (void)interp_.call(trace(c, "add"));
      // The binding outlives the command when the window is destroyed after it.
      (void)interp_.call({"bind", c.widget, "<FocusIn>",
                          "+if {[info commands ::vantrel::accessible_focus] ne {}} "
                          "{::vantrel::accessible_focus %W}"});
    }
    return true;
  }

 private:
  std::vector<std::string> trace(const Accessible& c, const char* what) const {
    return {"trace",    what,    "variable",
            c.variable, "write", "::vantrel::accessible_changed " + c.widget};
  }
  std::vector<std::string> untrace(const Accessible& c) const { return trace(c, "remove"); }

  std::string tk(const std::vector<std::string>& words) {
    const tk::CallResult result = interp_.call(words);
    return result ? *result : std::string();
  }

  // The text an entry or a label shows now.
  std::string text_of(const Accessible& c) {
    if (!c.variable.empty()) return interp_.get_var(c.variable);
    return c.role == AccessibleRole::entry ? tk({c.widget, "get"}) : c.name;
  }

  AccessibleControl control(const Accessible& a, std::uintptr_t window) {
    AccessibleControl c;
    c.window = window;
    c.kind = kind_of(a.role);
    c.live = a.live;
    const Accessible* at = &a;
    // A label says its text; the others their names, their text apart.
    c.name = [this, at] { return at->role == AccessibleRole::label ? text_of(*at) : at->name; };
    c.description = [at] { return at->description; };
    c.value = [this, at] { return text_of(*at); };
    c.set_value = [this, at](const std::string& text) {
      if (!at->variable.empty()) {
        interp_.set_var(at->variable, text);
      } else {
        (void)interp_.call({at->widget, "delete", "0", "end"});
        (void)interp_.call({at->widget, "insert", "0", text});
      }
    };
    c.enabled = [this, at] { return tk({at->widget, "instate", "!disabled"}) != "0"; };
    // After the answer to the screen reader: a click may open a dialog, whose wait would hold it.
    c.press = [this, at] { (void)interp_.call({"after", "idle", at->widget + " invoke"}); };
    return c;
  }

  tk::Interp& interp_;
  const std::vector<Accessible> controls_;
  std::unique_ptr<AccessibleObjects> objects_;
  std::unique_ptr<tk::Command> changed_, focus_;
};

}  // namespace

std::unique_ptr<ScreenReaders> connect_screen_readers(tk::Interp& interp, const std::string&,
                                                      std::vector<Accessible> controls) {
  auto readers = std::make_unique<MsaaReaders>(interp, std::move(controls));
  if (!readers->start()) return nullptr;
  return readers;
}

}  // namespace vantrel
