// The program's own window, started as a process of its own, as the Windows tests see it.
#pragma once

#include <windows.h>

#include <chrono>
#include <thread>

namespace vantrel::testing {

/// Waits up to 20 s for the program's window to be shown, then closes it and waits for it to go.
/// True when it was shown and went away.
inline bool program_window_shows_and_closes() {
  HWND window = nullptr;
  // Found once it is shown: the window exists a moment before it is.
  for (int i = 0; i < 1000 && !(window && ::IsWindowVisible(window)); ++i) {
    window = ::FindWindowW(L"TkTopLevel", L"Vantrel - 音视频合并");
    if (!(window && ::IsWindowVisible(window)))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!window || !::IsWindowVisible(window)) return false;
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  for (int i = 0; i < 500 && ::IsWindow(window); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !::IsWindow(window);
}

}  // namespace vantrel::testing
