// The window on the accessibility bus (AT-SPI) through the desktop's own libraries: ATK objects
// for the window and its controls, served by ATK's AT-SPI bridge, as GTK programs are. The
// libraries are loaded at run time, and only when the desktop's accessibility is on, so that the
// program starts without them everywhere else. GLib's loop, which the bridge answers the bus
// from, runs from Tk's event loop.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen_readers.hpp"
#include "platform/c_numbers.hpp"
#include "tk/lists.hpp"

// The casts of GLib's headers check each object's type through a library call; the objects here
// are the program's own.
#define G_DISABLE_CAST_CHECKS
#include <atk-bridge.h>
#include <atk/atk.h>
#include <dbus/dbus.h>

namespace vantrel {

namespace {

// The functions of GLib, GObject, GIO, ATK and the bridge that the program calls, each found by
// its name in the loaded libraries.
// clang-format off
#define VANTREL_ATK_FUNCTIONS(X) \
  X(g_type_register_static) \
  X(g_type_add_interface_static) \
  X(g_type_class_ref) \
  X(g_object_new) \
  X(g_object_ref) \
  X(g_object_unref) \
  X(g_object_notify) \
  X(g_signal_emit_by_name) \
  X(g_main_context_iteration) \
  X(g_strdup) \
  X(g_strndup) \
  X(g_utf8_strlen) \
  X(g_utf8_offset_to_pointer) \
  X(g_free) \
  X(g_slist_append) \
  X(atk_object_get_type) \
  X(atk_util_get_type) \
  X(atk_component_get_type) \
  X(atk_text_get_type) \
  X(atk_editable_text_get_type) \
  X(atk_action_get_type) \
  X(atk_object_set_role) \
  X(atk_object_set_parent) \
  X(atk_object_notify_state_change) \
  X(atk_state_set_new) \
  X(atk_state_set_add_state) \
  X(atk_bridge_adaptor_init) \
  X(atk_bridge_adaptor_cleanup) \
  X(g_type_from_name) \
  X(g_signal_lookup) \
  X(g_signal_add_emission_hook) \
  X(g_signal_remove_emission_hook) \
  X(atk_window_get_type)
// clang-format on

struct Library {
#define VANTREL_FIELD(name) decltype(&::name) name##_ = nullptr;
  VANTREL_ATK_FUNCTIONS(VANTREL_FIELD)
#undef VANTREL_FIELD
};

// The bus's answer to whether assistive technologies are on: its org.a11y.Status properties.
bool accessibility_on() {
  const char* no_bridge = std::getenv("NO_AT_BRIDGE");
  if (no_bridge && std::string(no_bridge) == "1") return false;
  // Only a session that has a bus is asked.
  std::string address;
  if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS"); named && *named) {
    address = named;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    if (access(socket.c_str(), F_OK) == 0) address = "unix:path=" + socket;
  }
  if (address.empty()) return false;
  // Asked through the bus's own small library, unloaded again once it has answered: with
  // accessibility off the program keeps nothing of it (GLib's, once loaded, stays, with its
  // threads).
  void* dbus = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!dbus) return false;
  struct {
// clang-format off
#define VANTREL_DBUS_FUNCTIONS(X) \
  X(dbus_error_init) \
  X(dbus_error_free) \
  X(dbus_connection_open_private) \
  X(dbus_bus_register) \
  X(dbus_connection_close) \
  X(dbus_connection_unref) \
  X(dbus_message_new_method_call) \
  X(dbus_message_append_args) \
  X(dbus_connection_send_with_reply_and_block) \
  X(dbus_message_unref) \
  X(dbus_message_iter_init) \
  X(dbus_message_iter_get_arg_type) \
  X(dbus_message_iter_recurse) \
  X(dbus_message_iter_get_basic) \
  X(dbus_shutdown)
// clang-format on
#define VANTREL_FIELD(name) decltype(&::name) name##_ = nullptr;
    VANTREL_DBUS_FUNCTIONS(VANTREL_FIELD)
#undef VANTREL_FIELD
  } bus;
  bool whole = true;
#define VANTREL_LOAD(name)                                                   \
  bus.name##_ = reinterpret_cast<decltype(bus.name##_)>(dlsym(dbus, #name)); \
  whole = whole && bus.name##_ != nullptr;
  VANTREL_DBUS_FUNCTIONS(VANTREL_LOAD)
#undef VANTREL_LOAD
#undef VANTREL_DBUS_FUNCTIONS
  bool on = false;
  if (whole) {
    DBusError error;
    bus.dbus_error_init_(&error);
    DBusConnection* connection = bus.dbus_connection_open_private_(address.c_str(), &error);
    if (connection && bus.dbus_bus_register_(connection, &error)) {
      for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        DBusMessage* call = bus.dbus_message_new_method_call_(
            "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get");
        if (!call) break;
        const char* interface = "org.a11y.Status";
        bus.dbus_message_append_args_(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                      &property, DBUS_TYPE_INVALID);
        DBusMessage* reply =
            bus.dbus_connection_send_with_reply_and_block_(connection, call, 2000, &error);
        bus.dbus_message_unref_(call);
        if (!reply) break;
        DBusMessageIter variant, value;
        dbus_bool_t enabled = FALSE;
        if (bus.dbus_message_iter_init_(reply, &variant) &&
            bus.dbus_message_iter_get_arg_type_(&variant) == DBUS_TYPE_VARIANT) {
          bus.dbus_message_iter_recurse_(&variant, &value);
          if (bus.dbus_message_iter_get_arg_type_(&value) == DBUS_TYPE_BOOLEAN)
            bus.dbus_message_iter_get_basic_(&value, &enabled);
        }
        bus.dbus_message_unref_(reply);
        on = on || enabled;
      }
    }
    if (connection) {
      bus.dbus_connection_close_(connection);
      bus.dbus_connection_unref_(connection);
    }
    bus.dbus_error_free_(&error);
    bus.dbus_shutdown_();
  }
  dlclose(dbus);
  return on;
}

// The program's objects, each an AtkObject with the window and the control it stands for.
struct Node {
  AtkObject parent;
  /// The window's number (kRootWindow for the application's own object).
  int window;
  /// The control's place among the window's controls, or kWindowNode for the window itself, or
  /// kAnnouncement for what tells the changes of the window's live control.
  int index;
};
struct NodeClass {
  AtkObjectClass parent;
};

constexpr int kRootWindow = -2, kWindowNode = -1, kAnnouncement = -3;

// A window on the bus: the main window, or a box or a file dialog while it is up.
struct Shown {
  int id = 0;
  /// Its Tk path: "." for the main window.
  std::string toplevel;
  std::string title;
  AtkObject* object = nullptr;
  std::vector<Accessible> controls;
  std::vector<AtkObject*> nodes;
  /// Tells a screen reader what the live control now says, as a notification that shows.
  AtkObject* announcement = nullptr;
};

// The widgets of a box or a dialog that are laid out in it, in the order Tab goes through them:
// each as {path class text}, the text of a widget that shows a variable's read from it.
constexpr const char* kDialogWidgets = R"tcl(
proc ::vantrel::accessible_widgets {w} {
  set found {}
  foreach c [winfo children $w] {
    if {[winfo toplevel $c] ne [winfo toplevel $w] || [winfo manager $c] eq {}} continue
    set text {}
    catch {set text [$c cget -text]}
    if {$text eq {} && ![catch {$c cget -textvariable} name] && $name ne {}} {
      catch {set text [uplevel #0 [list set $name]]}
    }
    lappend found [list $c [winfo class $c] $text] {*}[::vantrel::accessible_widgets $c]
  }
  return $found
}
)tcl";

class AtkReaders;
// The window whose objects these are: one per program, as long as it lives.
AtkReaders* current = nullptr;

class AtkReaders final : public ScreenReaders {
 public:
  AtkReaders(tk::Interp& interp, Library library, std::string title,
             std::vector<Accessible> controls)
      : interp_(interp), lib_(library) {
    current = this;
    register_types();
    AtkUtilClass* util =
        reinterpret_cast<AtkUtilClass*>(lib_.g_type_class_ref_(lib_.atk_util_get_type_()));
    util->get_root = [] { return current ? current->root_ : nullptr; };
    util->get_toolkit_name = [] { return "Tk"; };
    util->get_toolkit_version = [] { return "8.6"; };
    // The bridge hears of the objects' changes by these: "Gtk:AtkObject:state-change" names the
    // signal "state-change" of the type AtkObject and its kind, whichever object emits it.
    util->add_global_event_listener = [](GSignalEmissionHook listener,
                                         const gchar* event) -> guint {
      return current ? current->add_listener(listener, event) : 0;
    };
    util->remove_global_event_listener = [](guint id) {
      if (current) current->remove_listener(id);
    };
    root_ = make(node_type_, kRootWindow, kWindowNode, ATK_ROLE_APPLICATION, nullptr);
    show(".", std::move(title), std::move(controls), ATK_ROLE_FRAME);
    // The Tcl commands the window's bindings, traces and timer call, each with the widget it
    // names (or none).
    const auto hook = [this](const char* name, void (AtkReaders::*action)(const std::string&)) {
      hooks_.push_back(std::make_unique<tk::Command>(
          interp_, name,
          [this, action](const std::vector<std::string>& args) {
            (this->*action)(args.empty() ? std::string() : args[0]);
            return std::string();
          },
          tk::OnFailure::end_silently));
    };
    hook("::vantrel::accessible_focus", &AtkReaders::focus_moved);
    hook("::vantrel::accessible_changed", &AtkReaders::text_changed);
    hook("::vantrel::accessible_gone", &AtkReaders::window_gone);
    hook("::vantrel::accessible_pump", &AtkReaders::pump_from_timer);
    hook("::vantrel::accessible_opened", &AtkReaders::window_opened);
    (void)interp_.eval(kDialogWidgets);
    // A box or a dialog is read once it and its widgets are shown.
    (void)interp_.call(
        {"bind", "all", "<Map>",
         "+if {[winfo toplevel %W] eq {%W}} {after idle {if {[info commands "
         "::vantrel::accessible_opened] ne {}} {::vantrel::accessible_opened %W}}}"});
    // The bindings outlive the commands they call when the windows are destroyed after them.
    for (const auto& [event, command] : {std::pair{"<FocusIn>", "::vantrel::accessible_focus"},
                                         std::pair{"<Unmap>", "::vantrel::accessible_gone"},
                                         std::pair{"<Destroy>", "::vantrel::accessible_gone"}})
      (void)interp_.call(
          {"bind", "all", event,
           std::string("+if {[info commands ") + command + "] ne {}} {" + command + " %W}"});
    for (const Accessible& c : windows_.front().controls) {
      if (!c.variable.empty())
        (void)interp_.call({"trace", "add", "variable", c.variable, "write",
                            "::vantrel::accessible_changed " + c.widget});
    }
    lib_.atk_bridge_adaptor_init_(nullptr, nullptr);
    pump();
  }

  ~AtkReaders() override {
    (void)interp_.call({"after", "cancel", "::vantrel::accessible_pump"});
    for (const Accessible& c : windows_.front().controls) {
      if (!c.variable.empty())
        (void)interp_.call({"trace", "remove", "variable", c.variable, "write",
                            "::vantrel::accessible_changed " + c.widget});
    }
    lib_.atk_bridge_adaptor_cleanup_();
    for (Shown& w : windows_) release(w);
    lib_.g_object_unref_(root_);
    current = nullptr;
  }

 private:
  static Node* node(AtkObject* object) { return reinterpret_cast<Node*>(object); }

  AtkObject* make(GType type, int window, int index, AtkRole role, AtkObject* parent) {
    auto* object = static_cast<AtkObject*>(lib_.g_object_new_(type, nullptr));
    node(object)->window = window;
    node(object)->index = index;
    lib_.atk_object_set_role_(object, role);
    if (parent) lib_.atk_object_set_parent_(object, parent);
    return object;
  }

  // A window and its controls on the bus, as the application's last child.
  Shown& show(std::string toplevel, std::string title, std::vector<Accessible> controls,
              AtkRole role) {
    Shown w;
    w.id = next_id_++;
    w.toplevel = std::move(toplevel);
    w.title = std::move(title);
    w.controls = std::move(controls);
    w.object = make(frame_type_, w.id, kWindowNode, role, root_);
    for (std::size_t i = 0; i < w.controls.size(); ++i) {
      const Accessible& c = w.controls[i];
      const GType type = c.role == AccessibleRole::entry         ? entry_type_
                         : c.role == AccessibleRole::push_button ? button_type_
                                                                 : label_type_;
      const AtkRole control_role = c.role == AccessibleRole::entry         ? ATK_ROLE_ENTRY
                                   : c.role == AccessibleRole::push_button ? ATK_ROLE_PUSH_BUTTON
                                                                           : ATK_ROLE_LABEL;
      w.nodes.push_back(make(type, w.id, static_cast<int>(i), control_role, w.object));
      if (c.live && !w.announcement)
        w.announcement =
            make(node_type_, w.id, kAnnouncement, ATK_ROLE_NOTIFICATION, w.nodes.back());
    }
    windows_.push_back(std::move(w));
    return windows_.back();
  }

  void release(Shown& w) {
    if (w.announcement) lib_.g_object_unref_(w.announcement);
    for (AtkObject* n : w.nodes) lib_.g_object_unref_(n);
    lib_.g_object_unref_(w.object);
  }

  guint add_listener(GSignalEmissionHook listener, const gchar* event) {
    // toolkit:type:signal (the toolkit's part is the bridge's own word, "Gtk").
    const std::string name = event ? event : "";
    const std::size_t first = name.find(':'), second = name.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) return 0;
    const GType type = lib_.g_type_from_name_(name.substr(first + 1, second - first - 1).c_str());
    if (!type) return 0;
    const guint signal = lib_.g_signal_lookup_(name.substr(second + 1).c_str(), type);
    if (!signal) return 0;
    const gulong hook = lib_.g_signal_add_emission_hook_(signal, 0, listener, nullptr, nullptr);
    listeners_[static_cast<guint>(hook)] = signal;
    return static_cast<guint>(hook);
  }

  void remove_listener(guint id) {
    const auto it = listeners_.find(id);
    if (it == listeners_.end()) return;
    lib_.g_signal_remove_emission_hook_(it->second, id);
    listeners_.erase(it);
  }

  // The window an object belongs to; none once that window has closed (a screen reader may
  // still hold its objects).
  Shown* window_by_id(int id) {
    for (Shown& w : windows_)
      if (w.id == id) return &w;
    return nullptr;
  }

  Shown* window_of(AtkObject* object) { return window_by_id(node(object)->window); }

  Shown* window_at(const std::string& toplevel) {
    for (Shown& w : windows_)
      if (w.toplevel == toplevel) return &w;
    return nullptr;
  }

  const Accessible* control(AtkObject* object) {
    const Shown* w = window_of(object);
    const int index = node(object)->index;
    return w && index >= 0 && static_cast<std::size_t>(index) < w->controls.size()
               ? &w->controls[index]
               : nullptr;
  }

  // The control an object stands for or announces.
  const Accessible* control_or_announced(AtkObject* object) {
    if (node(object)->index != kAnnouncement) return control(object);
    const Shown* w = window_of(object);
    if (!w) return nullptr;
    for (const Accessible& c : w->controls)
      if (c.live) return &c;
    return nullptr;
  }

  std::string tk(const std::vector<std::string>& words) {
    const tk::CallResult result = interp_.call(words);
    return result ? *result : std::string();
  }

  // The text an entry or a label shows now.
  std::string text_of(const Accessible* c) {
    if (!c) return {};
    if (!c->variable.empty()) return interp_.get_var(c->variable);
    if (c->role == AccessibleRole::entry) return tk({c->widget, "get"});
    return c->role == AccessibleRole::label ? c->name : std::string();
  }
  std::string text_of(AtkObject* object) { return text_of(control(object)); }

  void pump_from_timer(const std::string&) { pump(); }

  void pump() {
    while (lib_.g_main_context_iteration_(nullptr, FALSE)) {
    }
    // The bus's calls are answered within a few hundredths of a second.
    (void)interp_.call({"after", "20", "::vantrel::accessible_pump"});
  }

  // The focus has gone to `widget`: its window becomes the active one (a box or a dialog met for
  // the first time goes on the bus), and the control that had the focus is told it lost it.
  void focus_moved(const std::string& widget) {
    const std::string toplevel = tk({"winfo", "toplevel", widget});
    if (toplevel.empty()) return;
    Shown* w = window_at(toplevel);
    if (!w) w = open_dialog(toplevel);
    if (!w) return;
    if (w->id != active_) {
      if (Shown* before = window_by_id(active_)) {
        lib_.g_signal_emit_by_name_(before->object, "deactivate");
        lib_.atk_object_notify_state_change_(before->object, ATK_STATE_ACTIVE, FALSE);
      }
      active_ = w->id;
      lib_.g_signal_emit_by_name_(w->object, "activate");
      lib_.atk_object_notify_state_change_(w->object, ATK_STATE_ACTIVE, TRUE);
    }
    int index = -1;
    for (std::size_t i = 0; i < w->controls.size(); ++i)
      if (w->controls[i].widget == widget) index = static_cast<int>(i);
    if (focused_ == std::pair{w->id, index}) return;
    // The new focus is told first: a screen reader may take a second change of the same kind
    // that comes at once for a repeat, and the focus lost matters less.
    const std::pair<int, int> before = focused_;
    focused_ = {w->id, index};
    if (index >= 0) lib_.atk_object_notify_state_change_(w->nodes[index], ATK_STATE_FOCUSED, TRUE);
    if (Shown* had = window_by_id(before.first); had && before.second >= 0)
      lib_.atk_object_notify_state_change_(had->nodes[before.second], ATK_STATE_FOCUSED, FALSE);
  }

  // A box or a file dialog, read from its widgets, on the bus as a dialog.
  Shown* open_dialog(const std::string& toplevel) {
    const tk::CallResult listed = interp_.call({"::vantrel::accessible_widgets", toplevel});
    if (!listed) return nullptr;
    const auto items = tk::split_list(*listed);
    if (!items) return nullptr;
    std::vector<DialogWidget> widgets;
    for (const std::string& item : *items) {
      const auto fields = tk::split_list(item);
      if (fields && fields->size() == 3)
        widgets.push_back({(*fields)[0], (*fields)[1], (*fields)[2]});
    }
    std::vector<Accessible> controls = dialog_accessibles(widgets);
    // A box that only tells something is an alert, which screen readers read out whole.
    const AtkRole role = tells_only(controls) ? ATK_ROLE_ALERT : ATK_ROLE_DIALOG;
    Shown& w = show(toplevel, tk({"wm", "title", toplevel}), std::move(controls), role);
    lib_.g_signal_emit_by_name_(root_, "children-changed::add",
                                static_cast<guint>(windows_.size() - 1), w.object);
    lib_.g_signal_emit_by_name_(w.object, "create");
    return &w;
  }

  void window_opened(const std::string& toplevel) {
    if (toplevel != "." && !window_at(toplevel) && tk({"winfo", "ismapped", toplevel}) == "1")
      open_dialog(toplevel);
  }

  // A box or a dialog closed (or withdrawn, as Tk keeps its file dialog for the next time).
  void window_gone(const std::string& path) {
    for (std::size_t i = 1; i < windows_.size(); ++i) {
      if (windows_[i].toplevel != path) continue;
      Shown w = std::move(windows_[i]);
      windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
      if (active_ == w.id) {
        lib_.g_signal_emit_by_name_(w.object, "deactivate");
        active_ = -1;
      }
      if (focused_.first == w.id) focused_ = {-1, -1};
      lib_.atk_object_notify_state_change_(w.object, ATK_STATE_DEFUNCT, TRUE);
      lib_.g_signal_emit_by_name_(root_, "children-changed::remove", static_cast<guint>(i),
                                  w.object);
      lib_.g_signal_emit_by_name_(w.object, "destroy");
      release(w);
      return;
    }
  }

  void text_changed(const std::string& widget) {
    Shown& w = windows_.front();
    for (std::size_t i = 0; i < w.controls.size(); ++i) {
      const Accessible& c = w.controls[i];
      if (c.widget != widget) continue;
      AtkObject* n = w.nodes[i];
      const std::string text = text_of(&c);
      const std::string& before = shown_[widget];
      const gint old_length = static_cast<gint>(lib_.g_utf8_strlen_(before.c_str(), -1));
      if (old_length > 0)
        lib_.g_signal_emit_by_name_(n, "text-remove", 0, old_length, before.c_str());
      const gint length = static_cast<gint>(lib_.g_utf8_strlen_(text.c_str(), -1));
      if (length > 0) lib_.g_signal_emit_by_name_(n, "text-insert", 0, length, text.c_str());
      shown_[widget] = text;
      if (c.role == AccessibleRole::label && c.name.empty())
        lib_.g_object_notify_(reinterpret_cast<GObject*>(n), "accessible-name");
      // What the status line says now is told as a notification does, which screen readers
      // speak wherever the focus is. Its name stays what was said then: a screen reader may
      // read it after the line has changed again.
      if (c.live && w.announcement && length > 0) {
        announced_ = text;
        lib_.g_object_notify_(reinterpret_cast<GObject*>(w.announcement), "accessible-name");
        lib_.atk_object_notify_state_change_(w.announcement, ATK_STATE_SHOWING, TRUE);
      }
    }
  }

  // The types of the objects: the windows and the plain ones, the fields, the buttons, the
  // labels.
  void register_types() {
    static const GTypeInfo info = {sizeof(NodeClass), nullptr,      nullptr, &class_init, nullptr,
                                   nullptr,           sizeof(Node), 0,       nullptr,     nullptr};
    static GType node_type = 0, frame_type = 0, entry_type = 0, button_type = 0, label_type = 0;
    if (!node_type) {
      const GType base = lib_.atk_object_get_type_();
      node_type = lib_.g_type_register_static_(base, "VantrelAccessible", &info, GTypeFlags{});
      frame_type =
          lib_.g_type_register_static_(base, "VantrelAccessibleWindow", &info, GTypeFlags{});
      entry_type =
          lib_.g_type_register_static_(base, "VantrelAccessibleEntry", &info, GTypeFlags{});
      button_type =
          lib_.g_type_register_static_(base, "VantrelAccessibleButton", &info, GTypeFlags{});
      label_type =
          lib_.g_type_register_static_(base, "VantrelAccessibleLabel", &info, GTypeFlags{});
      static const GInterfaceInfo component = {&component_init, nullptr, nullptr};
      static const GInterfaceInfo text = {&text_init, nullptr, nullptr};
      static const GInterfaceInfo editable = {&editable_init, nullptr, nullptr};
      static const GInterfaceInfo action = {&action_init, nullptr, nullptr};
      // A window's interface has its signals alone (activate, deactivate).
      static const GInterfaceInfo window = {nullptr, nullptr, nullptr};
      for (GType t : {node_type, frame_type, entry_type, button_type, label_type})
        lib_.g_type_add_interface_static_(t, lib_.atk_component_get_type_(), &component);
      lib_.g_type_add_interface_static_(frame_type, lib_.atk_window_get_type_(), &window);
      for (GType t : {entry_type, label_type})
        lib_.g_type_add_interface_static_(t, lib_.atk_text_get_type_(), &text);
      lib_.g_type_add_interface_static_(entry_type, lib_.atk_editable_text_get_type_(), &editable);
      lib_.g_type_add_interface_static_(button_type, lib_.atk_action_get_type_(), &action);
    }
    node_type_ = node_type;
    frame_type_ = frame_type;
    entry_type_ = entry_type;
    button_type_ = button_type;
    label_type_ = label_type;
  }

  // --- AtkObject
  static void class_init(gpointer klass, gpointer) {
    auto* c = static_cast<AtkObjectClass*>(klass);
    c->get_name = [](AtkObject* o) -> const gchar* { return current->name_of(o); };
    c->get_description = [](AtkObject* o) -> const gchar* {
      const Accessible* a = current->control(o);
      return a && !a->description.empty() ? a->description.c_str() : nullptr;
    };
    c->get_n_children = [](AtkObject* o) -> gint { return current->children_of(o); };
    c->ref_child = [](AtkObject* o, gint i) -> AtkObject* {
      AtkObject* child = current->child_of(o, i);
      return child ? static_cast<AtkObject*>(current->lib_.g_object_ref_(child)) : nullptr;
    };
    c->get_index_in_parent = [](AtkObject* o) -> gint { return current->index_of(o); };
    c->ref_state_set = [](AtkObject* o) { return current->states_of(o); };
    c->get_attributes = [](AtkObject* o) -> AtkAttributeSet* {
      const Accessible* a = current->control(o);
      if (!a || !a->live) return nullptr;
      // A live region: what it says is told as it changes.
      auto* live = static_cast<AtkAttribute*>(std::calloc(1, sizeof(AtkAttribute)));
      live->name = current->lib_.g_strdup_("container-live");
      live->value = current->lib_.g_strdup_("polite");
      return current->lib_.g_slist_append_(nullptr, live);
    };
  }

  gint children_of(AtkObject* o) {
    if (node(o)->window == kRootWindow) return static_cast<gint>(windows_.size());
    const Shown* w = window_of(o);
    if (!w) return 0;
    if (node(o)->index == kWindowNode) return static_cast<gint>(w->nodes.size());
    const Accessible* a = control(o);
    return a && a->live && w->announcement ? 1 : 0;
  }

  AtkObject* child_of(AtkObject* o, gint i) {
    if (i < 0) return nullptr;
    const auto at = static_cast<std::size_t>(i);
    if (node(o)->window == kRootWindow) return at < windows_.size() ? windows_[at].object : nullptr;
    const Shown* w = window_of(o);
    if (!w) return nullptr;
    if (node(o)->index == kWindowNode) return at < w->nodes.size() ? w->nodes[at] : nullptr;
    const Accessible* a = control(o);
    return a && a->live && at == 0 ? w->announcement : nullptr;
  }

  gint index_of(AtkObject* o) {
    const int index = node(o)->index;
    if (index >= 0) return index;
    if (index == kWindowNode && node(o)->window != kRootWindow) {
      for (std::size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i].id == node(o)->window) return static_cast<gint>(i);
      return -1;
    }
    return 0;
  }

  const gchar* name_of(AtkObject* o) {
    if (node(o)->window == kRootWindow) return "vantrel";
    const Shown* w = window_of(o);
    if (!w) return nullptr;
    if (node(o)->index == kWindowNode) return w->title.c_str();
    if (node(o)->index == kAnnouncement) return announced_.c_str();
    const Accessible* a = control(o);
    if (!a) return nullptr;
    if (a->role == AccessibleRole::label && a->name.empty()) {
      // The status line's name is what it says.
      std::string& name = names_[o];
      name = text_of(a);
      return name.c_str();
    }
    return a->name.c_str();
  }

  AtkStateSet* states_of(AtkObject* o) {
    AtkStateSet* set = lib_.atk_state_set_new_();
    const bool root = node(o)->window == kRootWindow;
    const Shown* w = root ? nullptr : window_of(o);
    if (!root && !w) {
      lib_.atk_state_set_add_state_(set, ATK_STATE_DEFUNCT);
      return set;
    }
    const Accessible* a = control_or_announced(o);
    const std::string widget = a ? a->widget : w ? w->toplevel : ".";
    const bool mapped = tk({"winfo", "ismapped", widget}) == "1";
    bool enabled = true;
    if (a && a->role != AccessibleRole::label) {
      // ttk's widgets say it by their state, Tk's own by their -state.
      const std::string ttk = tk({widget, "instate", "!disabled"});
      enabled = ttk.empty() ? tk({widget, "cget", "-state"}) != "disabled" : ttk == "1";
    }
    if (enabled) {
      lib_.atk_state_set_add_state_(set, ATK_STATE_ENABLED);
      lib_.atk_state_set_add_state_(set, ATK_STATE_SENSITIVE);
    }
    if (mapped) {
      lib_.atk_state_set_add_state_(set, ATK_STATE_VISIBLE);
      lib_.atk_state_set_add_state_(set, ATK_STATE_SHOWING);
    }
    if (w && node(o)->index == kWindowNode) {
      if (w->id == active_) lib_.atk_state_set_add_state_(set, ATK_STATE_ACTIVE);
      if (w->toplevel != ".") lib_.atk_state_set_add_state_(set, ATK_STATE_MODAL);
    }
    if (a && node(o)->index >= 0) {
      if (a->role != AccessibleRole::label) {
        lib_.atk_state_set_add_state_(set, ATK_STATE_FOCUSABLE);
        if (tk({"focus"}) == a->widget) lib_.atk_state_set_add_state_(set, ATK_STATE_FOCUSED);
      }
      if (a->role == AccessibleRole::entry) {
        lib_.atk_state_set_add_state_(set, ATK_STATE_EDITABLE);
        lib_.atk_state_set_add_state_(set, ATK_STATE_SINGLE_LINE);
      }
    }
    return set;
  }

  // --- AtkComponent: the widget's place, on the screen or in its window.
  static void component_init(gpointer interface, gpointer) {
    auto* iface = static_cast<AtkComponentIface*>(interface);
    iface->get_extents = [](AtkComponent* c, gint* x, gint* y, gint* width, gint* height,
                            AtkCoordType type) {
      current->extents_of(reinterpret_cast<AtkObject*>(c), x, y, width, height, type);
    };
  }

  void extents_of(AtkObject* o, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    const Shown* w = node(o)->window == kRootWindow ? nullptr : window_of(o);
    const Accessible* a = control_or_announced(o);
    const std::string toplevel = w ? w->toplevel : ".";
    const std::string widget = a ? a->widget : toplevel;
    const auto number = [this](const std::vector<std::string>& words) {
      const std::optional<CNumber> n = read_c_number(tk(words));
      return n ? static_cast<gint>(n->value) : 0;
    };
    gint left = number({"winfo", "rootx", widget}), top = number({"winfo", "rooty", widget});
    if (type == ATK_XY_WINDOW) {
      left -= number({"winfo", "rootx", toplevel});
      top -= number({"winfo", "rooty", toplevel});
    }
    if (x) *x = left;
    if (y) *y = top;
    if (width) *width = number({"winfo", "width", widget});
    if (height) *height = number({"winfo", "height", widget});
  }

  // --- AtkText: an entry's or a label's text, by characters.
  static void text_init(gpointer interface, gpointer) {
    auto* iface = static_cast<AtkTextIface*>(interface);
    iface->get_text = [](AtkText* t, gint start, gint end) -> gchar* {
      return current->text_range(reinterpret_cast<AtkObject*>(t), start, end);
    };
    // A field or a label is one line: a line, a sentence or a word asked for is all of it.
    iface->get_string_at_offset = [](AtkText* t, gint offset, AtkTextGranularity granularity,
                                     gint* start, gint* end) -> gchar* {
      return current->text_at(reinterpret_cast<AtkObject*>(t), offset,
                              granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
    };
    iface->get_text_at_offset = [](AtkText* t, gint offset, AtkTextBoundary boundary, gint* start,
                                   gint* end) -> gchar* {
      return current->text_at(reinterpret_cast<AtkObject*>(t), offset,
                              boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
    };
    // The text is one run, with no attributes of its own.
    iface->get_run_attributes = [](AtkText* t, gint, gint* start, gint* end) -> AtkAttributeSet* {
      const std::string text = current->text_of(reinterpret_cast<AtkObject*>(t));
      if (start) *start = 0;
      if (end) *end = static_cast<gint>(current->lib_.g_utf8_strlen_(text.c_str(), -1));
      return nullptr;
    };
    iface->get_character_count = [](AtkText* t) -> gint {
      const std::string text = current->text_of(reinterpret_cast<AtkObject*>(t));
      return static_cast<gint>(current->lib_.g_utf8_strlen_(text.c_str(), -1));
    };
    iface->get_caret_offset = [](AtkText* t) -> gint {
      const Accessible* a = current->control(reinterpret_cast<AtkObject*>(t));
      if (!a || a->role != AccessibleRole::entry) return 0;
      const std::optional<CNumber> n = read_c_number(current->tk({a->widget, "index", "insert"}));
      return n ? static_cast<gint>(n->value) : 0;
    };
    iface->set_caret_offset = [](AtkText* t, gint offset) -> gboolean {
      const Accessible* a = current->control(reinterpret_cast<AtkObject*>(t));
      if (!a || a->role != AccessibleRole::entry) return FALSE;
      return current->interp_.call({a->widget, "icursor", std::to_string(offset)}).has_value();
    };
  }

  gchar* text_range(AtkObject* o, gint start, gint end) {
    const std::string text = text_of(o);
    const glong count = lib_.g_utf8_strlen_(text.c_str(), -1);
    if (end < 0 || end > count) end = static_cast<gint>(count);
    if (start < 0) start = 0;
    if (start > end) start = end;
    const gchar* from = lib_.g_utf8_offset_to_pointer_(text.c_str(), start);
    const gchar* to = lib_.g_utf8_offset_to_pointer_(text.c_str(), end);
    return lib_.g_strndup_(from, static_cast<gsize>(to - from));
  }

  gchar* text_at(AtkObject* o, gint offset, bool character, gint* start, gint* end) {
    const std::string text = text_of(o);
    const auto count = static_cast<gint>(lib_.g_utf8_strlen_(text.c_str(), -1));
    gint from = 0, to = count;
    if (character) {
      from = offset < 0 ? 0 : offset > count ? count : offset;
      to = from < count ? from + 1 : from;
    }
    if (start) *start = from;
    if (end) *end = to;
    return text_range(o, from, to);
  }

  // --- AtkEditableText: a field's text set, as typing or pasting would.
  static void editable_init(gpointer interface, gpointer) {
    auto* iface = static_cast<AtkEditableTextIface*>(interface);
    iface->set_text_contents = [](AtkEditableText* t, const gchar* text) {
      const Accessible* a = current->control(reinterpret_cast<AtkObject*>(t));
      if (!a || !text) return;
      if (!a->variable.empty()) {
        current->interp_.set_var(a->variable, text);
      } else {
        (void)current->interp_.call({a->widget, "delete", "0", "end"});
        (void)current->interp_.call({a->widget, "insert", "0", text});
      }
    };
  }

  // --- AtkAction: a button's one action, a click.
  static void action_init(gpointer interface, gpointer) {
    auto* iface = static_cast<AtkActionIface*>(interface);
    iface->get_n_actions = [](AtkAction*) -> gint { return 1; };
    iface->get_name = [](AtkAction*, gint i) -> const gchar* { return i == 0 ? "click" : nullptr; };
    iface->do_action = [](AtkAction* action, gint i) -> gboolean {
      const Accessible* a = current->control(reinterpret_cast<AtkObject*>(action));
      if (i != 0 || !a) return FALSE;
      // After the answer to the bus: a click may open a dialog, whose wait would hold it.
      return current->interp_.call({"after", "idle", a->widget + " invoke"}).has_value();
    };
  }

  tk::Interp& interp_;
  Library lib_;
  GType node_type_ = 0, frame_type_ = 0, entry_type_ = 0, button_type_ = 0, label_type_ = 0;
  AtkObject* root_ = nullptr;
  /// The main window first, then the boxes and dialogs that are up, in the order they came.
  std::vector<Shown> windows_;
  int next_id_ = 0;
  /// The window that has the focus, and the control in it (-1 when none).
  int active_ = -1;
  std::pair<int, int> focused_{-1, -1};
  std::vector<std::unique_ptr<tk::Command>> hooks_;
  std::map<std::string, std::string> shown_;
  std::map<AtkObject*, std::string> names_;
  /// What the status line said when it was last announced.
  std::string announced_;
  /// The bridge's listeners: each emission hook with its signal.
  std::map<guint, guint> listeners_;
};

}  // namespace

std::unique_ptr<ScreenReaders> connect_screen_readers(tk::Interp& interp, const std::string& title,
                                                      std::vector<Accessible> controls) {
  if (current || !accessibility_on()) return nullptr;
  // The bridge brings ATK, GObject and GLib with it.
  void* bridge = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  if (!bridge) return nullptr;
  Library library;
  bool whole = true;
#define VANTREL_LOAD(name)                                                             \
  library.name##_ = reinterpret_cast<decltype(library.name##_)>(dlsym(bridge, #name)); \
  whole = whole && library.name##_ != nullptr;
  VANTREL_ATK_FUNCTIONS(VANTREL_LOAD)
#undef VANTREL_LOAD
  // The libraries stay loaded: the types registered with GObject live as long as the process.
  if (!whole) return nullptr;
  return std::make_unique<AtkReaders>(interp, library, title, std::move(controls));
}

}  // namespace vantrel
