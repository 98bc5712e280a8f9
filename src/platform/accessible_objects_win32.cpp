// Screen readers on Windows ask each window for its accessible object (WM_GETOBJECT): each
// control's window is wrapped to hand out one of the program's own (IAccessible, which UI
// Automation also reads through its MSAA bridge), whose name, role, state and value come from
// the program, and whose place, parent and neighbours come from the system's standard object of
// that window. oleacc.dll is loaded from the system's folder the first time a screen reader asks:
// a program that no screen reader reads loads nothing more.
#include <windows.h>
// oleacc.h needs the types of windows.h.
#include <oleacc.h>

#include <utility>

#include "platform/accessible_objects.hpp"
#include "platform/process.hpp"
#include "platform/wide.hpp"

namespace vantrel {
namespace {

// The system's functions that hand an object over to the asking program, and that make the
// standard object of a window: from oleacc.dll, loaded once, for the life of the process (the
// objects it makes may be held by screen readers until they let go).
struct Oleacc {
  decltype(&::LresultFromObject) lresult_from_object = nullptr;
  decltype(&::CreateStdAccessibleObject) create_std_accessible_object = nullptr;
};

const Oleacc* oleacc() {
  static const Oleacc loaded = [] {
    Oleacc o;
    const HMODULE module = ::LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return o;
    o.lresult_from_object = reinterpret_cast<decltype(o.lresult_from_object)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "LresultFromObject")));
    o.create_std_accessible_object = reinterpret_cast<decltype(o.create_std_accessible_object)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "CreateStdAccessibleObject")));
    return o;
  }();
  return loaded.lresult_from_object && loaded.create_std_accessible_object ? &loaded : nullptr;
}

// A string for the asking program; none for an empty one.
HRESULT give(const std::string& text, BSTR* out) {
  if (text.empty()) return S_FALSE;
  const std::wstring wide = widen(text);
  *out = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool is_self(const VARIANT& child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// One control's object. Screen readers hold references to it across processes: it is counted as
// COM counts, and once the program lets go of its control (`detach`) every call answers that
// the object is gone.
class ControlObject final : public IAccessible {
 public:
  explicit ControlObject(const AccessibleControl* control) : control_(control) {}
  ControlObject(const ControlObject&) = delete;
  ControlObject& operator=(const ControlObject&) = delete;

  void detach() {
    control_ = nullptr;
    if (standard_) standard_->Release();
    standard_ = nullptr;
  }

  // The system's own object of the window, for what the program leaves to it.
  IAccessible* standard() {
    if (!standard_ && control_ && oleacc()) {
      void* made = nullptr;
      if (oleacc()->create_std_accessible_object(reinterpret_cast<HWND>(control_->window),
                                                 OBJID_CLIENT, __uuidof(IAccessible),
                                                 &made) == S_OK)
        standard_ = static_cast<IAccessible*>(made);
    }
    return standard_;
  }

  // --- IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IDispatch || id == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&references_);
    // The last reference, the program's or a screen reader's, ends the object.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // --- IDispatch: screen readers call the interface's methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // --- IAccessible: what the program says.
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return control_ ? S_OK : RPC_E_DISCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    return control_ ? E_INVALIDARG : RPC_E_DISCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return text(child, name, &AccessibleControl::name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return text(child, description, &AccessibleControl::description);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (control_ && control_->kind != AccessibleKind::editable_text) {
      if (value) *value = nullptr;
      return is_self(child) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
    }
    return text(child, value, &AccessibleControl::value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    ::VariantInit(role);
    if (const HRESULT asked = check(child); asked != S_OK) return asked;
    role->vt = VT_I4;
    role->lVal = control_->kind == AccessibleKind::editable_text ? ROLE_SYSTEM_TEXT
                 : control_->kind == AccessibleKind::push_button ? ROLE_SYSTEM_PUSHBUTTON
                                                                 : ROLE_SYSTEM_STATICTEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    ::VariantInit(state);
    if (const HRESULT asked = check(child); asked != S_OK) return asked;
    const HWND window = reinterpret_cast<HWND>(control_->window);
    long s = 0;
    if (!::IsWindowVisible(window)) s |= STATE_SYSTEM_INVISIBLE;
    if (control_->kind == AccessibleKind::static_text) {
      s |= STATE_SYSTEM_READONLY;
    } else {
      s |= STATE_SYSTEM_FOCUSABLE;
      if (::GetFocus() == window) s |= STATE_SYSTEM_FOCUSED;
      bool enabled = true;
      try {
        enabled = !control_->enabled || control_->enabled();
      } catch (...) {
      }
      if (!enabled) s |= STATE_SYSTEM_UNAVAILABLE;
    }
    state->vt = VT_I4;
    state->lVal = s;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    if (!help) return E_POINTER;
    *help = nullptr;
    const HRESULT asked = check(child);
    return asked == S_OK ? S_FALSE : asked;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return control_ ? S_FALSE : RPC_E_DISCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    const HRESULT asked = check(child);
    return asked == S_OK ? S_FALSE : asked;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    ::VariantInit(focus);
    if (!control_) return RPC_E_DISCONNECTED;
    if (::GetFocus() != reinterpret_cast<HWND>(control_->window)) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    ::VariantInit(selection);
    return control_ ? S_FALSE : RPC_E_DISCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    if (const HRESULT asked = check(child); asked != S_OK) return asked;
    if (control_->kind != AccessibleKind::push_button) return S_FALSE;
    return give("按下", action);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (const HRESULT asked = check(child); asked != S_OK) return asked;
    if (control_->kind != AccessibleKind::push_button || !control_->press)
      return DISP_E_MEMBERNOTFOUND;
    // No click reaches the window while a merge runs, nor one of a screen reader.
    if (waiting_for_child()) return E_FAIL;
    try {
      control_->press();
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    if (const HRESULT asked = check(child); asked != S_OK) return asked;
    if (control_->kind != AccessibleKind::editable_text || !control_->set_value)
      return DISP_E_MEMBERNOTFOUND;
    if (waiting_for_child()) return E_FAIL;
    try {
      control_->set_value(narrow(std::wstring_view(value ? value : L"", ::SysStringLen(value))));
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  // --- IAccessible: what the system's own object of the window says.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    IAccessible* s = standard();
    return s ? s->get_accParent(parent) : (control_ ? E_FAIL : RPC_E_DISCONNECTED);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    IAccessible* s = standard();
    return s ? s->accSelect(flags, child) : (control_ ? E_FAIL : RPC_E_DISCONNECTED);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    IAccessible* s = standard();
    return s ? s->accLocation(left, top, width, height, child)
             : (control_ ? E_FAIL : RPC_E_DISCONNECTED);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (end) ::VariantInit(end);
    IAccessible* s = standard();
    return s ? s->accNavigate(direction, start, end) : (control_ ? E_FAIL : RPC_E_DISCONNECTED);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    if (child) ::VariantInit(child);
    IAccessible* s = standard();
    return s ? s->accHitTest(x, y, child) : (control_ ? E_FAIL : RPC_E_DISCONNECTED);
  }

  ~ControlObject() { detach(); }

 private:
  HRESULT check(const VARIANT& child) const {
    if (!control_) return RPC_E_DISCONNECTED;
    return is_self(child) ? S_OK : E_INVALIDARG;
  }

  HRESULT text(const VARIANT& child, BSTR* out,
               std::function<std::string()> AccessibleControl::*which) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (const HRESULT asked = check(child); asked != S_OK) return asked;
    const auto& read = control_->*which;
    if (!read) return S_FALSE;
    try {
      return give(read(), out);
    } catch (...) {
      return E_FAIL;
    }
  }

  const AccessibleControl* control_;
  IAccessible* standard_ = nullptr;
  LONG references_ = 1;
};

// What the wrapped window procedure of one control needs: its object, and the procedure it wraps.
struct Wrapped {
  AccessibleControl control;
  ControlObject* object = nullptr;
  HWND window = nullptr;
  WNDPROC previous = nullptr;
};

const wchar_t* const wrapped_property = L"vantrel.accessible";

void unwrap(Wrapped& w) {
  if (!w.window) return;
  ::SetWindowLongPtrW(w.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.previous));
  ::RemovePropW(w.window, wrapped_property);
  w.window = nullptr;
}

LRESULT CALLBACK answering_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* w = static_cast<Wrapped*>(::GetPropW(window, wrapped_property));
  if (!w) return ::DefWindowProcW(window, message, wparam, lparam);
  const WNDPROC previous = w->previous;
  // The object id travels in the low 32 bits; a 64-bit program may find it sign-extended.
  if (message == WM_GETOBJECT && static_cast<DWORD>(lparam) == static_cast<DWORD>(OBJID_CLIENT) &&
      oleacc())
    return oleacc()->lresult_from_object(__uuidof(IAccessible), wparam,
                                         static_cast<IAccessible*>(w->object));
  if (message == WM_NCDESTROY) unwrap(*w);
  return ::CallWindowProcW(previous, window, message, wparam, lparam);
}

}  // namespace

struct AccessibleObjects::State {
  std::vector<std::unique_ptr<Wrapped>> controls;
  bool com = false;  // CoInitializeEx succeeded, and is to be balanced
};

std::unique_ptr<AccessibleObjects> AccessibleObjects::start(
    std::vector<AccessibleControl> controls) {
  auto state = std::make_unique<State>();
  // Objects are handed over through COM, which the window's thread has set up for its drops
  // already; this only counts one more use of it.
  state->com = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  auto objects = std::make_unique<AccessibleObjects>(std::move(state));
  for (AccessibleControl& c : controls) {
    const HWND window = reinterpret_cast<HWND>(c.window);
    if (!::IsWindow(window)) return nullptr;
    auto w = std::make_unique<Wrapped>();
    w->control = std::move(c);
    // Its one reference is the program's, let go when the window stops answering.
    w->object = std::make_unique<ControlObject>(&w->control).release();
    if (!::SetPropW(window, wrapped_property, w.get())) {
      w->object->detach();
      w->object->Release();
      return nullptr;
    }
    w->window = window;
    ::SetLastError(0);
    w->previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&answering_procedure)));
    const bool wrapped = w->previous || ::GetLastError() == 0;
    if (!wrapped) {
      ::RemovePropW(window, wrapped_property);
      w->window = nullptr;
    }
    // Kept either way: the objects' destructor lets go of it.
    objects->state_->controls.push_back(std::move(w));
    if (!wrapped) return nullptr;
  }
  return objects;
}

AccessibleObjects::AccessibleObjects(std::unique_ptr<State> state) : state_(std::move(state)) {}

AccessibleObjects::~AccessibleObjects() {
  // Last wrapped first, as each wraps what was there before it.
  for (auto it = state_->controls.rbegin(); it != state_->controls.rend(); ++it) {
    Wrapped& w = **it;
    unwrap(w);
    w.object->detach();
    // Screen readers' references across processes are let go of by COM itself.
    ::CoDisconnectObject(static_cast<IAccessible*>(w.object), 0);
    w.object->Release();
  }
  if (state_->com) ::CoUninitialize();
}

void AccessibleObjects::changed(std::size_t index) {
  if (index >= state_->controls.size()) return;
  const Wrapped& w = *state_->controls[index];
  const HWND window = reinterpret_cast<HWND>(w.control.window);
  ::NotifyWinEvent(w.control.kind == AccessibleKind::editable_text ? EVENT_OBJECT_VALUECHANGE
                                                                   : EVENT_OBJECT_NAMECHANGE,
                   window, OBJID_CLIENT, CHILDID_SELF);
  if (w.control.live)
    ::NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, window, OBJID_CLIENT, CHILDID_SELF);
}

void AccessibleObjects::focused(std::size_t index) {
  if (index >= state_->controls.size()) return;
  const HWND window = reinterpret_cast<HWND>(state_->controls[index]->control.window);
  const HWND now = ::GetFocus();
  // Only within the window that has the keyboard: never taken from another program or window.
  // Setting it tells screen readers (EVENT_OBJECT_FOCUS), and the toolkit, which takes the keys
  // of any of its windows, keeps its own focus.
  if (now && now != window && ::GetAncestor(now, GA_ROOT) == ::GetAncestor(window, GA_ROOT))
    ::SetFocus(window);
}

}  // namespace vantrel
