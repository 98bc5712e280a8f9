#include "tk/dnd.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tk/embedded_fs.hpp"
#include "tk/lists.hpp"
#include "tk/selection_read.hpp"

namespace tk {
namespace {

#if !defined(_WIN32) && !defined(__APPLE__)
// Makes one `Watch` for the interpreter's main window, once (under `key`), tied to the
// interpreter's life.
template <typename Watch>
void attach_once(Tcl_Interp* interp, const char* key) {
  const Tk_Window main = Tk_MainWindow(interp);
  if (!main || Tcl_GetAssocData(interp, key, nullptr)) return;
  auto watch = std::make_unique<Watch>(interp, main);
  Tcl_SetAssocData(
      interp, key,
      [](ClientData data, Tcl_Interp*) {
        const std::unique_ptr<Watch> owned(static_cast<Watch*>(data));
      },
      watch.release());
}

// While the program answers a drop, tkdnd reads the drag source's window (its list of types) and
// sends it XdndStatus and XdndFinished. A source that has quit or crashed by then (a file
// manager's transient window, say) leaves those requests to fail with BadWindow, reported at a
// later read; Tk passes errors about windows that are not its own to Xlib's default handler,
// which ends the process. The sources' windows are learnt from the XDND messages they send, and
// errors about them, and only those, are taken here: what the program asks of its own windows
// still reaches Tk's handling.
class DropSourceErrors {
 public:
  DropSourceErrors(Tcl_Interp*, Tk_Window main)
      : display_(Tk_Display(main)),
        messages_{Tk_InternAtom(main, "XdndEnter"), Tk_InternAtom(main, "XdndPosition"),
                  Tk_InternAtom(main, "XdndDrop"), Tk_InternAtom(main, "XdndLeave")},
        handler_(Tk_CreateErrorHandler(display_, -1, -1, -1, &DropSourceErrors::on_error, this)) {
    Tk_CreateGenericHandler(&DropSourceErrors::on_event, this);
  }
  ~DropSourceErrors() {
    Tk_DeleteGenericHandler(&DropSourceErrors::on_event, this);
    Tk_DeleteErrorHandler(handler_);
  }
  DropSourceErrors(const DropSourceErrors&) = delete;
  DropSourceErrors& operator=(const DropSourceErrors&) = delete;

  static constexpr const char* key = "vantrel::drop_source_errors";

 private:
  // Every X event passes here before Tk dispatches it; an XDND message names its source first.
  static int on_event(ClientData data, XEvent* event) {
    auto* self = static_cast<DropSourceErrors*>(data);
    if (event->type == ClientMessage && event->xclient.display == self->display_ &&
        std::find(self->messages_.begin(), self->messages_.end(), event->xclient.message_type) !=
            self->messages_.end())
      self->remember(static_cast<Window>(event->xclient.data.l[0]));
    return 0;  // the event goes on to Tk and tkdnd as ever
  }

  // 0 takes the error; anything else passes it on to Tk's own handling.
  static int on_error(ClientData data, XErrorEvent* error) {
    const auto* self = static_cast<const DropSourceErrors*>(data);
    const Window about = static_cast<Window>(error->resourceid);
    const bool source =
        about != 0 && error->display == self->display_ &&
        std::find(self->sources_.begin(), self->sources_.end(), about) != self->sources_.end();
    return source ? 0 : 1;
  }

  void remember(Window source) {
    if (source == 0 || std::find(sources_.begin(), sources_.end(), source) != sources_.end())
      return;
    sources_[next_] = source;
    next_ = (next_ + 1) % sources_.size();
  }

  Display* display_;
  std::array<Atom, 4> messages_;
  Tk_ErrorHandler handler_;
  // The current source and the ones before it: errors about a source's window may arrive after
  // the next drag has begun.
  std::array<Window, 8> sources_{};
  std::size_t next_ = 0;
};

// tkdnd 2.6 answers XdndDrop with an XdndFinished that names its toplevel's inner window, not
// the one the drop was sent to, and marks an accepted drop in a bit the protocol does not know
// (bit 1; version 5's is bit 0). An X11 source may take that for no answer at all, and the
// bridges from Wayland (wlroots') ignore it, so that the Wayland source (a Qt file manager) waits
// for ever and starts no drag again. The program takes XdndDrop before tkdnd sees it: the drop's
// handling stays tkdnd's (its drop procedure, with the program's mends), and the answer to the
// source is the program's own. The compositors' bridges from Wayland send XdndLeave right after
// XdndDrop, which arrives while the drop's data are read: the drag has ended, the drop has not,
// and that Leave is not handed on to undo it.
class OwnDropAnswers {
 public:
  OwnDropAnswers(Tcl_Interp* interp, Tk_Window main)
      : interp_(interp),
        display_(Tk_Display(main)),
        drop_(Tk_InternAtom(main, "XdndDrop")),
        leave_(Tk_InternAtom(main, "XdndLeave")),
        finished_(Tk_InternAtom(main, "XdndFinished")),
        actions_{Tk_InternAtom(main, "XdndActionCopy"), Tk_InternAtom(main, "XdndActionMove"),
                 Tk_InternAtom(main, "XdndActionLink"), Tk_InternAtom(main, "XdndActionAsk"),
                 Tk_InternAtom(main, "XdndActionPrivate")} {
    Tk_CreateGenericHandler(&OwnDropAnswers::on_event, this);
  }
  ~OwnDropAnswers() { Tk_DeleteGenericHandler(&OwnDropAnswers::on_event, this); }
  OwnDropAnswers(const OwnDropAnswers&) = delete;
  OwnDropAnswers& operator=(const OwnDropAnswers&) = delete;

  static constexpr const char* key = "vantrel::own_drop_answers";

 private:
  static int on_event(ClientData data, XEvent* event) {
    auto* self = static_cast<OwnDropAnswers*>(data);
    if (event->type != ClientMessage || event->xclient.display != self->display_ ||
        !Tk_IdToWindow(self->display_, event->xclient.window))
      return 0;
    if (event->xclient.message_type == self->leave_) return self->dropping_ ? 1 : 0;
    if (event->xclient.message_type != self->drop_) return 0;
    // A copy: the event's storage is Tk's, and the drop runs the event loop meanwhile.
    const XClientMessageEvent drop = event->xclient;
    self->answer(drop, self->handle(drop));
    return 1;  // tkdnd does not see it, and sends no answer of its own
  }

  // The action the drop took, or None where it was refused.
  Atom handle(const XClientMessageEvent& drop) {
    // A drop that arrives while one is being read (a source gone astray) is refused.
    if (dropping_) return None;
    dropping_ = true;
    std::array<Tcl_Obj*, 2> words = {
        Tcl_NewStringObj("::tkdnd::xdnd::_HandleXdndDrop", -1),
        Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(static_cast<unsigned long>(drop.data.l[2])))};
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    const int code =
        Tcl_EvalObjv(interp_, static_cast<int>(words.size()), words.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    const std::string action = code == TCL_OK ? Tcl_GetStringResult(interp_) : "";
    Tcl_ResetResult(interp_);
    dropping_ = false;
    static constexpr std::array<const char*, 5> names = {"copy", "move", "link", "ask", "private"};
    if (action == "default") return actions_[0];
    for (std::size_t i = 0; i < names.size(); ++i)
      if (action == names[i]) return actions_[i];
    return None;
  }

  void answer(const XClientMessageEvent& drop, Atom action) const {
    const Window source = static_cast<Window>(drop.data.l[0]);
    XEvent finished{};
    finished.xclient.type = ClientMessage;
    finished.xclient.display = display_;
    finished.xclient.window = source;
    finished.xclient.message_type = finished_;
    finished.xclient.format = 32;
    finished.xclient.data.l[0] = static_cast<long>(drop.window);
    finished.xclient.data.l[1] = action != None ? 1 : 0;
    finished.xclient.data.l[2] = static_cast<long>(action);
    ::XSendEvent(display_, source, False, NoEventMask, &finished);
    ::XFlush(display_);
  }

  Tcl_Interp* interp_;
  Display* display_;
  Atom drop_, leave_, finished_;
  std::array<Atom, 5> actions_;
  bool dropping_ = false;
};

// One read of a selection, over Tk's event loop: the conversion is asked for into a property of a
// window made for this read alone, so that no answer to an earlier read (which may arrive late,
// after that read gave up) can be taken as this one's, and the answer is taken from the
// SelectionNotify itself, and from the property's new values for a long (INCR) answer. What the
// events mean is `SelectionRead`'s to decide.
class SelectionReadOnX {
 public:
  SelectionReadOnX(Tk_Window tkwin, Atom selection, Atom target, Time time, int limit_ms)
      : display_(Tk_Display(tkwin)),
        property_(Tk_InternAtom(tkwin, "VANTREL_DROP_DATA")),
        requestor_(make_requestor(display_, Tk_ScreenNumber(tkwin))),
        read_({.requestor = requestor_,
               .selection = selection,
               .target = target,
               .property = property_,
               .time = time},
              Tk_InternAtom(tkwin, "INCR")) {
    Tk_CreateGenericHandler(&SelectionReadOnX::on_event, this);
    timer_ = Tcl_CreateTimerHandler(limit_ms, &SelectionReadOnX::on_time_out, this);
    ::XConvertSelection(display_, selection, target, property_, requestor_, time);
    ::XFlush(display_);
  }
  ~SelectionReadOnX() {
    Tcl_DeleteTimerHandler(timer_);
    Tk_DeleteGenericHandler(&SelectionReadOnX::on_event, this);
    ::XDestroyWindow(display_, requestor_);
    ::XFlush(display_);
  }
  SelectionReadOnX(const SelectionReadOnX&) = delete;
  SelectionReadOnX& operator=(const SelectionReadOnX&) = delete;

  /// Runs the event loop until the read is done or has failed; the data, or none.
  std::optional<std::string> wait() {
    while (!read_.finished()) Tcl_DoOneEvent(0);
    if (read_.state() != SelectionRead::State::done) return std::nullopt;
    return read_.data();
  }

 private:
  static Window make_requestor(Display* display, int screen) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    return ::XCreateWindow(display, RootWindow(display, screen), -1, -1, 1, 1, 0, 0, InputOnly,
                           CopyFromParent, CWEventMask, &attributes);
  }

  // The property's whole value, deleted as it is read: for an INCR answer, the deletion asks for
  // the next chunk.
  PropertyValue take_property() const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    PropertyValue value;
    if (::XGetWindowProperty(display_, requestor_, property_, 0, 0x1fffffff, True, AnyPropertyType,
                             &type, &format, &count, &after, &data) != Success)
      return value;
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, &::XFree);
    if (after != 0) return value;  // longer than any list of files
    // Xlib hands 32-bit items over as longs, 16-bit ones as shorts.
    const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    value.type = type;
    value.format = format;
    if (data) value.bytes.assign(reinterpret_cast<const char*>(data), count * unit);
    return value;
  }

  static int on_event(ClientData self_data, XEvent* event) {
    auto* self = static_cast<SelectionReadOnX*>(self_data);
    if (event->xany.display != self->display_ || event->xany.window != self->requestor_) return 0;
    if (event->type == SelectionNotify) {
      const XSelectionEvent& n = event->xselection;
      self->read_.notice({.requestor = n.requestor,
                          .selection = n.selection,
                          .target = n.target,
                          .property = n.property,
                          .time = n.time});
      if (self->read_.state() == SelectionRead::State::property_to_read)
        self->read_.property(self->take_property());
    } else if (event->type == PropertyNotify && event->xproperty.atom == self->property_ &&
               event->xproperty.state == PropertyNewValue &&
               self->read_.state() == SelectionRead::State::reading_chunks) {
      self->read_.chunk(self->take_property());
    }
    return 1;  // the window is this read's alone
  }

  static void on_time_out(ClientData self_data) {
    auto* self = static_cast<SelectionReadOnX*>(self_data);
    self->timer_ = nullptr;
    self->read_.time_out();
  }

  Display* display_;
  Atom property_;
  Window requestor_;
  SelectionRead read_;
  Tcl_TimerToken timer_ = nullptr;
};
#endif

// tkdnd on X11 resolves the drop target to the toplevel's direct child under the pointer (before
// 2.7 it never looks deeper), so a field inside frames cannot take its own drops and a drop on an
// unregistered frame or label is refused. What lies on top of the screen at the pointer does not
// tell either: a drag source puts the picture of what it drags there (GTK's drag icon, a
// browser's override-redirect window). Its position handler is wrapped so that the target is
// the one the program finds at the point among its own widgets (`find_drop_targets_by`), and a
// position it refuses is refused.
//
// Its drop handler raises an error when the data cannot be had (the drag source quit before
// handing them over: "no owner for selection"), which reaches the event loop and Tk's error
// dialog. It is wrapped so that such a drop is refused, silently, as drops report nothing, and so
// that a drop whose last position found no target is refused without asking for its data.
const char* const target_at_point = "::tkdnd::xdnd::_TargetAtPoint";
const char* const read_drop_data = "::tkdnd::xdnd::_ReadDropData";
// How long a drop's source has to hand its data over; a drop whose data have not come by then is
// refused.
constexpr int drop_data_limit_ms = 5000;
const char* const x11_mends = R"tcl(
if {[tk windowingsystem] eq "x11"
    && [info procs ::tkdnd::xdnd::_HandleXdndPosition] ne ""
    && [info procs ::tkdnd::xdnd::_HandleXdndPositionAtChild] eq ""} {
  rename ::tkdnd::xdnd::_HandleXdndPosition ::tkdnd::xdnd::_HandleXdndPositionAtChild
  proc ::tkdnd::xdnd::_HandleXdndPosition {drop_target rootX rootY args} {
    if {[info commands ::tkdnd::xdnd::_TargetAtPoint] ne ""} {
      set drop_target [::tkdnd::xdnd::_TargetAtPoint $rootX $rootY]
      if {$drop_target eq ""} {
        # No target: a drop that follows is refused too.
        set ::tkdnd::xdnd::_drop_target {}
        return refuse_drop
      }
    }
    tailcall ::tkdnd::xdnd::_HandleXdndPositionAtChild $drop_target $rootX $rootY {*}$args
  }
}
if {[tk windowingsystem] eq "x11"
    && [info procs ::tkdnd::xdnd::_HandleXdndDrop] ne ""
    && [info procs ::tkdnd::xdnd::_HandleXdndDropRaising] eq ""} {
  rename ::tkdnd::xdnd::_HandleXdndDrop ::tkdnd::xdnd::_HandleXdndDropRaising
  proc ::tkdnd::xdnd::_HandleXdndDrop {args} {
    # A drop where the last position found no target asks for no data.
    if {![info exists ::tkdnd::xdnd::_drop_target] || $::tkdnd::xdnd::_drop_target eq ""} {
      return refuse_drop
    }
    if {[catch {::tkdnd::xdnd::_HandleXdndDropRaising {*}$args} action]} {
      return refuse_drop
    }
    return $action
  }
}
# tkdnd 2.6 waits for the data in a loop of its own that an unrelated event ends before the
# answer has come, and then reads whatever an earlier drop's late answer left in its property;
# it also cuts a list of files at every white space. Where the program reads the data itself
# (_ReadDropData, over Tk's own loop), the drop's data are that read's, as a list of paths.
if {[tk windowingsystem] eq "x11"
    && [info procs ::tkdnd::xdnd::_GetDroppedData] ne ""
    && [info procs ::tkdnd::xdnd::_GetDroppedDataByTkdnd] eq ""} {
  rename ::tkdnd::xdnd::_GetDroppedData ::tkdnd::xdnd::_GetDroppedDataByTkdnd
  proc ::tkdnd::xdnd::_GetDroppedData {time} {
    if {[info commands ::tkdnd::xdnd::_ReadDropData] eq ""} {
      tailcall ::tkdnd::xdnd::_GetDroppedDataByTkdnd $time
    }
    foreach type $::tkdnd::xdnd::_common_drag_source_types {
      if {[string match -nocase text/uri-list* $type]} {
        return [::tkdnd::xdnd::_ReadDropData $::tkdnd::xdnd::_drop_target $time $type]
      }
    }
    error "the drag source offers no list of files"
  }
}
)tcl";

}  // namespace

vantrel::Expected<void, std::string> load_tkdnd(Interp& interp) {
  if (const CallResult loaded = interp.call({"package", "require", "tkdnd"}); !loaded)
    return vantrel::Unexpected(loaded.error());
  // Without the mends drops still work wherever the target is the toplevel's direct child.
  (void)interp.eval(x11_mends);
#if !defined(_WIN32) && !defined(__APPLE__)
  attach_once<DropSourceErrors>(interp.raw(), DropSourceErrors::key);
  if (const CallResult x11 = interp.eval("info procs ::tkdnd::xdnd::_HandleXdndDrop");
      x11 && !x11->empty())
    attach_once<OwnDropAnswers>(interp.raw(), OwnDropAnswers::key);
#endif
  return {};
}

std::unique_ptr<Command> find_drop_targets_by(Interp& interp, DropTargetAt target_at) {
  return std::make_unique<Command>(
      interp, target_at_point,
      [target_at = std::move(target_at)](const std::vector<std::string>& args) {
        if (args.size() != 2) throw std::invalid_argument("usage: target-at x y");
        return target_at(std::stol(args[0]), std::stol(args[1]));
      },
      OnFailure::end_silently, "");
}

std::unique_ptr<Command> read_drop_data_by(Interp& interp, DropDataItems items_of) {
#if !defined(_WIN32) && !defined(__APPLE__)
  if (const CallResult x11 = interp.eval("tk windowingsystem"); !x11 || *x11 != "x11")
    return nullptr;
  return std::make_unique<Command>(
      interp, read_drop_data,
      [&interp, items_of = std::move(items_of)](const std::vector<std::string>& args) {
        if (args.size() != 3) throw std::invalid_argument("usage: read-drop-data window time type");
        const Tk_Window main = Tk_MainWindow(interp.raw());
        const Tk_Window window =
            main ? Tk_NameToWindow(interp.raw(), args[0].c_str(), main) : nullptr;
        if (!window) throw std::invalid_argument("no such window: " + args[0]);
        const Time time = static_cast<Time>(std::stoul(args[1]));
        SelectionReadOnX read(window, Tk_InternAtom(window, "XdndSelection"),
                              Tk_InternAtom(window, args[2].c_str()), time, drop_data_limit_ms);
        const std::optional<std::string> data = read.wait();
        if (!data) throw std::runtime_error("the drag source handed over no data");
        return list_form(items_of(args[2], *data));
      },
      OnFailure::tcl_error);
#else
  (void)interp;
  (void)items_of;
  return nullptr;
#endif
}

bool carries_tkdnd() {
  const std::span<const EmbeddedFile> files = embedded_library();
  return std::any_of(files.begin(), files.end(),
                     [](const EmbeddedFile& f) { return f.path == "tkdnd2.6/pkgIndex.tcl"; });
}

bool tkdnd_garbles_non_ascii(Interp& interp) {
  const CallResult r = interp.eval(
      "expr {[tk windowingsystem] eq \"x11\""
      " && [info commands ::tkdnd::xdnd::_ReadDropData] eq \"\""
      " && [package vcompare [package present tkdnd] 2.7] < 0}");
  return r && *r == "1";
}

vantrel::Expected<void, std::string> register_file_drop_target(Interp& interp,
                                                               const std::string& widget,
                                                               const std::string& command) {
  if (const CallResult r = interp.call({"tkdnd::drop_target", "register", widget, "DND_Files"}); !r)
    return vantrel::Unexpected(r.error());
  // tkdnd puts the data, list-quoted, in place of %D. The command's result is the drop action
  // reported back; tkdnd treats anything but an action as a refused drop.
  if (const CallResult r = interp.call({"bind", widget, "<<Drop:DND_Files>>", command + " %D"}); !r)
    return vantrel::Unexpected(r.error());
  return {};
}

void unregister_file_drop_target(Interp& interp, const std::string& widget) {
  (void)interp.call({"bind", widget, "<<Drop:DND_Files>>", ""});
  (void)interp.call({"tkdnd::drop_target", "unregister", widget});
}

}  // namespace tk
