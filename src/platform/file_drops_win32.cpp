// Explorer's file drops: the window is marked to accept them (DragAcceptFiles) and its window
// procedure is wrapped to take WM_DROPFILES. The simple message form rather than an OLE drop
// target: it needs no COM apartment on the toolkit's thread, it delivers exactly the dropped
// paths and the point, and nothing of the program reacts while a drag only passes over.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/file_drops.hpp"
#include "platform/wide.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {

struct FileDropWatch::State {
  HWND window = nullptr;
  WNDPROC previous = nullptr;
  Handler handler;
};

namespace {

const wchar_t* const state_property = L"vantrel.file_drops";

FileDrop read_drop(HWND window, HDROP drop) {
  FileDrop d;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    const UINT got = ::DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(got);
    d.paths.push_back(narrow(name));
  }
  POINT point{};
  ::DragQueryPoint(drop, &point);  // in the client area of the window that took the drop
  ::ClientToScreen(window, &point);
  d.x = point.x;
  d.y = point.y;
  return d;
}

void restore(FileDropWatch::State& state) {
  if (!state.window) return;
  ::SetWindowLongPtrW(state.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.previous));
  ::RemovePropW(state.window, state_property);
  state.window = nullptr;
}

LRESULT CALLBACK watching_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = static_cast<FileDropWatch::State*>(::GetPropW(window, state_property));
  if (!state) return ::DefWindowProcW(window, message, wparam, lparam);
  const WNDPROC previous = state->previous;
  if (message == WM_DROPFILES) {
    const HDROP drop = reinterpret_cast<HDROP>(wparam);
    const FileDrop d = read_drop(window, drop);
    ::DragFinish(drop);
    // The one place where a failure of a system drop ends: no exception may cross into the
    // system's code that called this procedure, and drops report nothing, so the drop is
    // simply not handled further.
    try {
      state->handler(d);
    } catch (...) {
    }
    return 0;
  }
  if (message == WM_NCDESTROY) restore(*state);
  return ::CallWindowProcW(previous, window, message, wparam, lparam);
}

}  // namespace

bool system_file_drops_supported() {
  return true;
}

Expected<std::unique_ptr<FileDropWatch>, DropWatchRefusal> FileDropWatch::start(
    std::uintptr_t handle, Handler handler) {
  const auto refused = [](DWORD code) { return Unexpected(DropWatchRefusal{windows_error(code)}); };
  const HWND window = reinterpret_cast<HWND>(handle);
  if (!::IsWindow(window)) return refused(ERROR_INVALID_WINDOW_HANDLE);
  auto state = std::make_unique<State>();
  state->window = window;
  state->handler = std::move(handler);
  if (!::SetPropW(window, state_property, state.get())) return refused(::GetLastError());
  ::SetLastError(0);
  state->previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watching_procedure)));
  if (!state->previous && ::GetLastError() != 0) {
    const DWORD code = ::GetLastError();
    ::RemovePropW(window, state_property);
    return refused(code);
  }
  // DragAcceptFiles returns nothing and sets no error code: whether the window took the mark is
  // read from its style, and a window that did not has no error to report.
  ::DragAcceptFiles(window, TRUE);
  if (!(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
    restore(*state);
    return Unexpected(DropWatchRefusal{});
  }
  // A program run as administrator still takes drops from Explorer, which runs with less rights.
  ::ChangeWindowMessageFilterEx(window, WM_DROPFILES, MSGFLT_ALLOW, nullptr);
  ::ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
  ::ChangeWindowMessageFilterEx(window, 0x0049 /* WM_COPYGLOBALDATA */, MSGFLT_ALLOW, nullptr);
  return std::make_unique<FileDropWatch>(std::move(state));
}

FileDropWatch::FileDropWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

FileDropWatch::~FileDropWatch() {
  if (state_->window && ::IsWindow(state_->window)) ::DragAcceptFiles(state_->window, FALSE);
  restore(*state_);
}

}  // namespace vantrel
