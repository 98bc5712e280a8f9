/*
 * Talks to the X server through Xlib, with a separate connection for each purpose.
 */
#include "gui/x11.hpp"

#include <X11/Xlib.h>

namespace vantrel::testing {

bool hold_display_open() {
  // Initialised once: later calls return the first result, even a failure.
  static Display* const held = ::XOpenDisplay(nullptr);
  return held != nullptr;
}

void ask_to_close(unsigned long window) {
  Display* display = ::XOpenDisplay(nullptr);
  if (!display) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = ::XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes Xlib read the data as longs, hence l[0] and l[1].
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(::XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  ::XSendEvent(display, window, False, NoEventMask, &e);
  ::XFlush(display);
  ::XCloseDisplay(display);
}

}  // namespace vantrel::testing
