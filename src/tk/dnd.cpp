#include "tk/dnd.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

#include "tk/embedded_fs.hpp"

namespace tk {
namespace {

#if !defined(_WIN32) && !defined(__APPLE__)
// While the program answers a drop, tkdnd reads the drag source's window (its list of types) and
// sends it XdndStatus and XdndFinished. A source that has quit or crashed by then (a file
// manager's transient window, say) leaves those requests to fail with BadWindow, reported at a
// later read; Tk passes errors about windows that are not its own to Xlib's default handler,
// which ends the process. The sources' windows are learnt from the XDND messages they send, and
// errors about them, and only those, are taken here: what the program asks of its own windows
// still reaches Tk's handling.
class DropSourceErrors {
 public:
  explicit DropSourceErrors(Tk_Window main)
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

  /// Ties the watch to the interpreter's life.
  static void attach(Tcl_Interp* interp) {
    const Tk_Window main = Tk_MainWindow(interp);
    if (!main || Tcl_GetAssocData(interp, key, nullptr)) return;
    auto watch = std::make_unique<DropSourceErrors>(main);
    Tcl_SetAssocData(interp, key, &DropSourceErrors::detach, watch.release());
  }

 private:
  static constexpr const char* key = "vantrel::drop_source_errors";

  static void detach(ClientData self, Tcl_Interp*) {
    const std::unique_ptr<DropSourceErrors> owned(static_cast<DropSourceErrors*>(self));
  }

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
)tcl";

}  // namespace

vantrel::Expected<void, std::string> load_tkdnd(Interp& interp) {
  if (const CallResult loaded = interp.call({"package", "require", "tkdnd"}); !loaded)
    return vantrel::Unexpected(loaded.error());
  // Without the mends drops still work wherever the target is the toplevel's direct child.
  (void)interp.eval(x11_mends);
#if !defined(_WIN32) && !defined(__APPLE__)
  DropSourceErrors::attach(interp.raw());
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

bool carries_tkdnd() {
  const std::span<const EmbeddedFile> files = embedded_library();
  return std::any_of(files.begin(), files.end(),
                     [](const EmbeddedFile& f) { return f.path == "tkdnd2.6/pkgIndex.tcl"; });
}

bool tkdnd_garbles_non_ascii(Interp& interp) {
  const CallResult r = interp.eval(
      "expr {[tk windowingsystem] eq \"x11\""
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
