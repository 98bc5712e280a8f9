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

#include <optional>
#include <vector>

#include "platform/drop_files.hpp"
#include "platform/file_drops.hpp"
#include "platform/handle.hpp"
#include "platform/process.hpp"
#include "platform/wide.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {
namespace {

// ANSI names, read in the ANSI code page as the system reads them.
std::string ansi_to_utf8(std::string bytes) {
  if (bytes.empty()) return bytes;
  const int n =
      ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return narrow(wide);
}

// The list in a block of global memory (an HDROP is one), read only within the block's size and
// only when it is whole; none otherwise. Another program may have made the block.
std::optional<DropFilesList> read_global_list(HGLOBAL memory) {
  const SIZE_T size = ::GlobalSize(memory);
  if (size == 0) return std::nullopt;
  const void* locked = ::GlobalLock(memory);
  if (!locked) return std::nullopt;
  std::optional<DropFilesList> list =
      read_drop_files(std::string_view(static_cast<const char*>(locked), size), ansi_to_utf8);
  ::GlobalUnlock(memory);
  return list;
}

// The integrity level of a process's token (the RID of its mandatory label); none when the
// system does not say.
std::optional<unsigned long> integrity_level(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  const Handle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  if (size < sizeof(TOKEN_MANDATORY_LABEL)) return std::nullopt;
  std::vector<unsigned char> buffer(size);
  if (!::GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size))
    return std::nullopt;
  const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
  if (!::IsValidSid(sid) || *::GetSidSubAuthorityCount(sid) == 0) return std::nullopt;
  return *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1u);
}

// The shell's (Explorer's) integrity level; none without a shell, or when the system does not say.
std::optional<unsigned long> shell_integrity_level() {
  const HWND shell = ::GetShellWindow();
  DWORD id = 0;
  if (!shell || !::GetWindowThreadProcessId(shell, &id) || id == 0) return std::nullopt;
  const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  if (!process.valid()) return std::nullopt;
  return integrity_level(process.get());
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
    // While a merge runs, a drag is answered at once, from here, and is not taken.
    FORMATETC format = file_list_format();
    files_ = data && !waiting_for_child() && data->QueryGetData(&format) == S_OK;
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
    if (!data || waiting_for_child() || !takes(at)) return S_OK;
    FORMATETC format = file_list_format();
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) return S_OK;
    // Only a list in global memory, and only a whole one, is read.
    const std::optional<DropFilesList> list =
        medium.tymed == TYMED_HGLOBAL ? read_global_list(medium.hGlobal) : std::nullopt;
    ::ReleaseStgMedium(&medium);
    if (!list) return S_OK;
    FileDrop d;
    d.paths = list->paths;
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
    *effect =
        files_ && !waiting_for_child() && takes(at) ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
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

// The drop's list and point; none when the list is not whole.
std::optional<FileDrop> read_drop(HWND window, HDROP drop) {
  const std::optional<DropFilesList> list = read_global_list(static_cast<HGLOBAL>(drop));
  if (!list) return std::nullopt;
  FileDrop d;
  d.paths = list->paths;
  // In the client area of the window that took the drop, unless it names the screen.
  POINT point{list->x, list->y};
  if (!list->non_client) ::ClientToScreen(window, &point);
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
    const std::optional<FileDrop> d = read_drop(window, drop);
    ::DragFinish(drop);
    if (!d) return 0;
    // The one place where a failure of a system drop ends: no exception may cross into the
    // system's code that called this procedure, and drops report nothing, so the drop is
    // simply not handled further. A drop that would not be taken there is refused.
    try {
      if (!state->takes || state->takes(d->x, d->y)) state->handler(*d);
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
  // thread whose COM was set up otherwise (or that cannot have OLE) keeps those alone, and so
  // does a program that runs above the shell.
  const HRESULT ole = ::OleInitialize(nullptr);
  state->ole = SUCCEEDED(ole);
  if (state->ole &&
      registers_ole_drop_target(integrity_level(::GetCurrentProcess()), shell_integrity_level()))
    state->registered = ::RegisterDragDrop(window, &state->target) == S_OK;
  return std::make_unique<FileDropWatch>(std::move(state));
}

FileDropWatch::FileDropWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

FileDropWatch::~FileDropWatch() {
  if (state_->window && ::IsWindow(state_->window)) ::DragAcceptFiles(state_->window, FALSE);
  restore(*state_);
  if (state_->ole) ::OleUninitialize();
}

}  // namespace vantrel
