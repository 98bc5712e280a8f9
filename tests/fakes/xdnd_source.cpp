// A drag source speaking XDND with plain Xlib, as a file manager does, that can vanish at any step
// of a drop: its window is destroyed and the program ends, as a source that quits or crashes.
//   xdnd_source WINDOW ROOT_X ROOT_Y VANISH URI...
// WINDOW is a window of the target or inside it (the toplevel that carries XdndAware is found
// above it); ROOT_X, ROOT_Y the point on the screen where the files are dropped. VANISH is one of
//   after-enter      right after XdndEnter, before the target has read the list of types
//   after-position   right after a second XdndPosition, before the target has answered it
//   after-drop       right after XdndDrop, before the data were asked for
//   before-finished  right after handing over the data, before the target's XdndFinished
//   never            the whole drop, ending once XdndFinished has come
// or it stays to the end and hands the data over in one of the ways that real sources do:
//   bridge           as the compositors' bridges from Wayland do (mutter's, wlroots'): XdndLeave
//                    and an EnterNotify right after XdndDrop, and the data a little later
//   late             only once the target's XdndFinished has come (a target that gave up waiting),
//                    into the property it asked for
//   incr             in small chunks, by the INCR protocol
//   box              only once another window has been mapped after the target's answer to the
//                    position (the target's box), then as `never`
// The source offers more types than fit into XdndEnter, so the target reads them from the
// source's window. As GTK's file managers and the browsers do, it shows a picture of what it drags
// under the pointer the whole time: a window of its own, override-redirect, on top of the screen
// at the drop point. It prints the target's last answer to a position ("status accept" or
// "status refuse") and the action it took on the drop ("finished XdndActionCopy", or "finished
// none"), followed by " from another window" where the XdndFinished names a window other than
// the one the drop was sent to, and " with the wrong flag" where its flag of an accepted drop
// (bit 0) does not agree with the action. Exits 0 when it vanished or finished as told, 2 when
// the target did not answer in time, 64 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

Display* display = nullptr;
Window source = 0;
Window icon = 0;

Atom atom(const char* name) {
  return ::XInternAtom(display, name, False);
}

[[noreturn]] void vanish() {
  ::XDestroyWindow(display, icon);
  ::XDestroyWindow(display, source);
  ::XSync(display, False);
  ::XCloseDisplay(display);
  std::exit(0);
}

// The toplevel at or above `w` that says it takes XDND drops.
Window aware_window(Window w) {
  const Atom aware = atom("XdndAware");
  while (w != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (::XGetWindowProperty(display, w, aware, 0, 1, False, AnyPropertyType, &type, &format,
                             &count, &after, &data) == Success &&
        data) {
      ::XFree(data);
      if (count > 0) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!::XQueryTree(display, w, &root, &parent, &children, &n)) return 0;
    if (children) ::XFree(children);
    w = parent == root ? 0 : parent;
  }
  return 0;
}

void send(Window target, const char* message, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = atom(message);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  ::XSendEvent(display, target, False, NoEventMask, &e);
  ::XFlush(display);
}

// Waits up to ten seconds for the next event on the source's connection that `wanted` takes.
template <typename Wanted>
XEvent wait_for(Wanted wanted) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    while (::XPending(display)) {
      XEvent e;
      ::XNextEvent(display, &e);
      if (wanted(e)) return e;
    }
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    ::poll(&p, 1, 50);
  }
  std::fprintf(stderr, "xdnd_source: the target did not answer\n");
  std::exit(2);
}

bool is_message(const XEvent& e, const char* name) {
  return e.type == ClientMessage && e.xclient.message_type == atom(name);
}

void notify(const XSelectionRequestEvent& r) {
  XEvent answer{};
  answer.xselection.type = SelectionNotify;
  answer.xselection.requestor = r.requestor;
  answer.xselection.selection = r.selection;
  answer.xselection.target = r.target;
  answer.xselection.property = r.property;
  answer.xselection.time = r.time;
  ::XSendEvent(display, r.requestor, False, NoEventMask, &answer);
  ::XFlush(display);
}

// The INCR protocol: the size first, then each chunk once the requestor has deleted the last,
// then an empty one.
void hand_over_in_chunks(const XSelectionRequestEvent& r, const std::string& data) {
  ::XSelectInput(display, r.requestor, PropertyChangeMask);
  const long size = static_cast<long>(data.size());
  ::XChangeProperty(display, r.requestor, r.property, atom("INCR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
  notify(r);
  constexpr std::size_t chunk = 7;
  for (std::size_t at = 0;; at += chunk) {
    wait_for([&](const XEvent& e) {
      return e.type == PropertyNotify && e.xproperty.window == r.requestor &&
             e.xproperty.atom == r.property && e.xproperty.state == PropertyDelete;
    });
    const std::string part = at < data.size() ? data.substr(at, chunk) : std::string();
    ::XChangeProperty(display, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(part.data()),
                      static_cast<int>(part.size()));
    ::XFlush(display);
    if (part.empty()) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: xdnd_source WINDOW ROOT_X ROOT_Y VANISH URI...\n");
    return 64;
  }
  const std::string vanish_at = argv[4];
  std::string uris;
  for (int i = 5; i < argc; ++i) uris += std::string(argv[i]) + "\r\n";
  display = ::XOpenDisplay(nullptr);
  if (!display) return 64;
  // Errors about the target's windows (a requestor that is gone) are the target's business.
  ::XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window target = aware_window(std::strtoul(argv[1], nullptr, 0));
  if (!target) {
    std::fprintf(stderr, "xdnd_source: no window that takes drops at %s\n", argv[1]);
    return 64;
  }
  source = ::XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // The drag icon, 64 by 64 and centred on the pointer, as GTK 3's.
  XSetWindowAttributes picture{};
  picture.override_redirect = True;
  picture.background_pixel = WhitePixel(display, DefaultScreen(display));
  icon = ::XCreateWindow(display, DefaultRootWindow(display), std::atoi(argv[2]) - 32,
                         std::atoi(argv[3]) - 32, 64, 64, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect | CWBackPixel, &picture);
  ::XMapRaised(display, icon);
  ::XSync(display, False);
  // The windows that are mapped from now on.
  if (vanish_at == "box")
    ::XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // Four types: one more than XdndEnter carries, so the list is on the source's window.
  const Atom types[] = {atom("text/uri-list"), atom("text/plain"), atom("UTF8_STRING"),
                        atom("text/x-moz-url")};
  ::XChangeProperty(display, source, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types), 4);
  const Atom selection = atom("XdndSelection");
  ::XSetSelectionOwner(display, selection, source, CurrentTime);
  const long point = (std::atol(argv[2]) << 16) | (std::atol(argv[3]) & 0xffff);
  const long copy = static_cast<long>(atom("XdndActionCopy"));

  send(target, "XdndEnter", (5L << 24) | 1, static_cast<long>(types[0]),
       static_cast<long>(types[1]), static_cast<long>(types[2]));
  if (vanish_at == "after-enter") vanish();
  send(target, "XdndPosition", 0, point, CurrentTime, copy);
  const XEvent status = wait_for([](const XEvent& e) { return is_message(e, "XdndStatus"); });
  std::printf("status %s\n", (status.xclient.data.l[1] & 1) ? "accept" : "refuse");
  std::fflush(stdout);
  // The target has taken the enter and a first position: it answers the next one to a window
  // that is gone.
  if (vanish_at == "after-position") {
    send(target, "XdndPosition", 0, point + 1, CurrentTime, copy);
    vanish();
  }
  if (vanish_at == "box")
    wait_for([](const XEvent& e) {
      return e.type == MapNotify && e.xmap.window != icon && e.xmap.window != source;
    });
  send(target, "XdndDrop", 0, CurrentTime, 0, 0);
  if (vanish_at == "after-drop") vanish();
  if (vanish_at == "bridge") {
    send(target, "XdndLeave", 0, 0, 0, 0);
    // The pointer is no longer grabbed once the drag has ended: the window under it is entered.
    XEvent enter{};
    enter.xcrossing.type = EnterNotify;
    enter.xcrossing.window = target;
    enter.xcrossing.root = DefaultRootWindow(display);
    enter.xcrossing.time = CurrentTime;
    ::XSendEvent(display, target, True, EnterWindowMask, &enter);
    ::XFlush(display);
  }
  // A target that refuses the drop asks for no data and finishes at once.
  const XEvent request = wait_for([&](const XEvent& e) {
    return (e.type == SelectionRequest && e.xselectionrequest.selection == selection) ||
           is_message(e, "XdndFinished");
  });
  std::optional<XEvent> finished;
  if (request.type == SelectionRequest) {
    const XSelectionRequestEvent& r = request.xselectionrequest;
    if (vanish_at == "late")
      finished = wait_for([](const XEvent& e) { return is_message(e, "XdndFinished"); });
    if (vanish_at == "bridge") ::usleep(300 * 1000);
    if (vanish_at == "incr") {
      hand_over_in_chunks(r, uris);
    } else {
      ::XChangeProperty(display, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()),
                        static_cast<int>(uris.size()));
      notify(r);
    }
    // A late answer may go to a window that is gone by then.
    ::XSync(display, False);
    if (vanish_at == "before-finished") vanish();
  }
  if (!finished)
    finished = request.type == SelectionRequest
                   ? wait_for([](const XEvent& e) { return is_message(e, "XdndFinished"); })
                   : request;
  // The action the target took, as it names it ("XdndActionCopy"), or "none".
  const Atom action = static_cast<Atom>(finished->xclient.data.l[2]);
  char* name = action != None ? ::XGetAtomName(display, action) : nullptr;
  // A target answers from the window the drop went to, and flags the drop it took (bit 0).
  const bool names_target = static_cast<Window>(finished->xclient.data.l[0]) == target;
  const bool flagged = (finished->xclient.data.l[1] & 1) != 0;
  std::printf("finished %s%s%s\n", name ? name : "none", names_target ? "" : " from another window",
              flagged == (action != None) ? "" : " with the wrong flag");
  if (name) ::XFree(name);
  ::XDestroyWindow(display, icon);
  ::XCloseDisplay(display);
  return 0;
}
