// What the window tests do with Xlib itself. Kept apart from the tests: Xlib's macros (None, Bool,
// ...) clash with GoogleTest's names.
#pragma once

namespace vantrel::testing {

/// Opens a connection to the display that stays open until the process ends, so that a server
/// that ends with its last client ends with this process. False when the display cannot be
/// reached.
bool hold_display_open();

/// Asks the window to close as a window manager does when its user closes it (WM_DELETE_WINDOW).
void ask_to_close(unsigned long window);

}  // namespace vantrel::testing
