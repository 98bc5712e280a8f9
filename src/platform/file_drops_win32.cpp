// Explorer's file drops, both ways the system delivers them: the window is marked to accept the
// simple message form (DragAcceptFiles; its window procedure is wrapped to take WM_DROPFILES), and
// it is an OLE drop target (RegisterDragDrop) for the sources that start a drag of their own
// (DoDragDrop: Explorer's views and the file dialogs, browsers' download lists), which Wine never
// turns into the message form. Both deliver the dropped paths and the point to the same handler.
// The OLE target answers each position of a drag, so that the cursor shows whether a drop there
// would be taken (a copy, or nothing while a modal box is up).
#include <windows.h>
// ole2.h and shellapi.h need the types of windows.h.
#include <ole2.h>
#include <shellapi.h>

#include "platform/file_drops.hpp"
#include "platform/wide.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {
namespace {

// The paths of a list of dropped files, in the system's order.
std::vector<std::string> paths_of(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    const UINT got = ::DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(got);
    paths.push_back(narrow(name));
  }
  return paths;
}

FORMATETC file_list_format() {
  return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The window's OLE drop target. It lives inside the watch's state, which revokes it before it
// goes: the counts of references are kept as COM asks, but no reference frees it.
class DropTarget final : public IDropTarget {
 public:
  DropTarget(const FileDropWatch::Handler& handler, const FileDropWatch::Takes& takes)
      : handler_(handler), takes_(takes) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IDropTarget) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override { return ::InterlockedDecrement(&references_); }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
    FORMATETC format = file_list_format();
    files_ = data && data->QueryGetData(&format) == S_OK;
    return answer(at, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL at, DWORD* effect) override {
    return answer(at, effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    files_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    files_ = false;
    if (!data || !takes(at)) return S_OK;
    FORMATETC format = file_list_format();
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) return S_OK;
    FileDrop d;
    if (void* locked = ::GlobalLock(medium.hGlobal)) {
      d.paths = paths_of(static_cast<HDROP>(locked));
      ::GlobalUnlock(medium.hGlobal);
    }
    ::ReleaseStgMedium(&medium);
    d.x = at.x;
    d.y = at.y;
    *effect = allowed & DROPEFFECT_COPY;
    // The one place where a failure of an OLE drop ends: no exception may cross into the
    // system's code, and drops report nothing.
    try {
      handler_(d);
    } catch (...) {
    }
    return S_OK;
  }

 private:
  bool takes(POINTL at) const {
    try {
      return !takes_ || takes_(at.x, at.y);
    } catch (...) {
      return false;
    }
  }
  HRESULT answer(POINTL at, DWORD* effect) const {
    if (!effect) return E_INVALIDARG;
    *effect = files_ && takes(at) ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
    return S_OK;
  }

  const FileDropWatch::Handler& handler_;
  const FileDropWatch::Takes& takes_;
  LONG references_ = 0;
  bool files_ = false;
};

}  // namespace

struct FileDropWatch::State {
  State(Handler h, Takes t) : handler(std::move(h)), takes(std::move(t)), target(handler, takes) {}
  HWND window = nullptr;
  WNDPROC previous = nullptr;
  Handler handler;
  Takes takes;
  DropTarget target;
  bool ole = false;         // OleInitialize succeeded, and is to be balanced
  bool registered = false;  // the window is the OLE drop target's
};

namespace {

const wchar_t* const state_property = L"vantrel.file_drops";

FileDrop read_drop(HWND window, HDROP drop) {
  FileDrop d;
  d.paths = paths_of(drop);
  POINT point{};
  ::DragQueryPoint(drop, &point);  // in the client area of the window that took the drop
  ::ClientToScreen(window, &point);
  d.x = point.x;
  d.y = point.y;
  return d;
}

void restore(FileDropWatch::State& state) {
  if (!state.window) return;
  if (state.registered) ::RevokeDragDrop(state.window);
  state.registered = false;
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
    // simply not handled further. A drop that would not be taken there is refused.
    try {
      if (!state->takes || state->takes(d.x, d.y)) state->handler(d);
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
    std::uintptr_t handle, Handler handler, Takes takes) {
  const auto refused = [](DWORD code) { return Unexpected(DropWatchRefusal{windows_error(code)}); };
  const HWND window = reinterpret_cast<HWND>(handle);
  if (!::IsWindow(window)) return refused(ERROR_INVALID_WINDOW_HANDLE);
  auto state = std::make_unique<State>(std::move(handler), std::move(takes));
  state->window = window;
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
  // The OLE drop target beside the simple drops, which stay for the sources that post them: a
  // thread whose COM was set up otherwise (or that cannot have OLE) keeps those alone.
  const HRESULT ole = ::OleInitialize(nullptr);
  state->ole = SUCCEEDED(ole);
  if (state->ole) state->registered = ::RegisterDragDrop(window, &state->target) == S_OK;
  return std::make_unique<FileDropWatch>(std::move(state));
}

FileDropWatch::FileDropWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

FileDropWatch::~FileDropWatch() {
  if (state_->window && ::IsWindow(state_->window)) ::DragAcceptFiles(state_->window, FALSE);
  restore(*state_);
  if (state_->ole) ::OleUninitialize();
}

}  // namespace vantrel
