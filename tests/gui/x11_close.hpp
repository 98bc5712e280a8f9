// Closing a window of another program as a window manager does.
#pragma once

namespace vantrel::testing {

/// Asks the window to close as a window manager does when its user closes it (WM_DELETE_WINDOW).
void ask_to_close(unsigned long window);

}  // namespace vantrel::testing
