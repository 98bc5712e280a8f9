// The program as a screen reader meets it on Windows: its own process, unpacked from the release,
// read and driven from this one through oleacc, the system's client side of MSAA
// (AccessibleObjectFromWindow, and AccessibleObjectFromEvent for the events that
// SetWinEventHook brings), as screen readers and UI Automation's bridge read it.
#include <gtest/gtest.h>
#include <windows.h>
// oleacc.h needs the types of windows.h.
#include <oleacc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.hpp"
#include "support/scratch.hpp"
#include "support/windows_paths.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

using testing::env;
using testing::utf8;
using testing::wide_path;

std::string from_bstr(BSTR s) {
  if (!s) return {};
  std::string out = utf16_to_utf8(std::u16string(s, s + ::SysStringLen(s)));
  ::SysFreeString(s);
  return out;
}

VARIANT self() {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// One accessible object, as a screen reader holds it, with what it says of itself.
struct Object {
  IAccessible* object = nullptr;
  VARIANT child = self();

  Object() = default;
  Object(IAccessible* o, VARIANT c) : object(o), child(c) {}
  Object(Object&& other) noexcept : object(other.object), child(other.child) {
    other.object = nullptr;
  }
  Object& operator=(Object&& other) noexcept {
    std::swap(object, other.object);
    std::swap(child, other.child);
    return *this;
  }
  ~Object() {
    if (object) object->Release();
  }
  std::string name() const { return text(&IAccessible::get_accName); }
  std::string value() const { return text(&IAccessible::get_accValue); }
  std::string description() const { return text(&IAccessible::get_accDescription); }
  std::string default_action() const { return text(&IAccessible::get_accDefaultAction); }
  // What one of the object's getters of a string says; "" when it says nothing.
  std::string text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const {
    BSTR s = nullptr;
    return object && (object->*get)(child, &s) == S_OK ? from_bstr(s) : std::string();
  }
  long variant_long(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)) const {
    VARIANT v;
    ::VariantInit(&v);
    if (!object || (object->*get)(child, &v) != S_OK || v.vt != VT_I4) return -1;
    return v.lVal;
  }
  long role() const { return variant_long(&IAccessible::get_accRole); }
  long state() const { return variant_long(&IAccessible::get_accState); }
  RECT place() const {
    long x = 0, y = 0, w = 0, h = 0;
    if (!object || object->accLocation(&x, &y, &w, &h, child) != S_OK) return {};
    return {x, y, x + w, y + h};
  }
};

Object from_window(HWND window) {
  void* made = nullptr;
  if (::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   &made) != S_OK)
    return {};
  return {static_cast<IAccessible*>(made), self()};
}

// The events this process hears from the program, in their order.
struct Heard {
  DWORD event;
  HWND window;
  std::string name;
};
std::vector<Heard>* heard = nullptr;

void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                       DWORD) {
  if (!heard || object != OBJID_CLIENT) return;
  if (event != EVENT_OBJECT_FOCUS && event != EVENT_OBJECT_NAMECHANGE &&
      event != EVENT_OBJECT_VALUECHANGE && event != EVENT_OBJECT_LIVEREGIONCHANGED)
    return;
  IAccessible* found = nullptr;
  VARIANT at;
  ::VariantInit(&at);
  std::string name;
  if (::AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child),
                                  &found, &at) == S_OK)
    name = Object(found, at).name();
  heard->push_back({event, window, name});
}

// Runs this thread's messages (the events come as messages) until `done`, up to two minutes, as
// a loaded machine may take. True when it was done.
bool pump_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The program, started as a user starts it, closed at the end however the test ended.
class Program {
 public:
  explicit Program(const fs::path& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = L"\"" + exe.wstring() + L"\"";
    if (::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         exe.parent_path().c_str(), &startup, &info_))
      ::CloseHandle(info_.hThread);
  }
  ~Program() {
    if (!info_.hProcess) return;
    if (const HWND w = window()) ::PostMessageW(w, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(info_.hProcess, 20000) != WAIT_OBJECT_0)
      ::TerminateProcess(info_.hProcess, 1);
    ::CloseHandle(info_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  DWORD id() const { return info_.dwProcessId; }
  bool started() const { return info_.hProcess != nullptr; }

  // Its main window, once shown; none before.
  HWND window() const {
    HWND found = nullptr;
    for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, L"TkTopLevel", nullptr));) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(w, &pid);
      if (pid == info_.dwProcessId && ::IsWindowVisible(w)) found = w;
    }
    return found;
  }
  // The window of its thread that has the keyboard focus; none when it has none.
  HWND focus() const {
    const HWND w = window();
    if (!w) return nullptr;
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(w, nullptr), &gui) ? gui.hwndFocus
                                                                            : nullptr;
  }
  // A box it shows (a dialog of the system's, owned by its window); none while there is none.
  HWND box() const {
    for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, L"#32770", nullptr));) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(w, &pid);
      if (pid == info_.dwProcessId && ::IsWindowVisible(w)) return w;
    }
    return nullptr;
  }

 private:
  PROCESS_INFORMATION info_{};
};

// Tab pressed and let go on the keyboard, for the window in front.
void press_tab() {
  INPUT keys[2]{};
  for (INPUT& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_TAB;
    key.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(VK_TAB, MAPVK_VK_TO_VSC));
  }
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, keys, sizeof(INPUT));
}

// What a screen reader finds among the windows inside the program's: each object that says it
// is a field, a button or a text, by its name.
std::map<std::string, HWND> controls_of(HWND top) {
  std::vector<HWND> windows;
  ::EnumChildWindows(
      top,
      [](HWND w, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  std::map<std::string, HWND> found;
  for (HWND w : windows) {
    const Object o = from_window(w);
    const long role = o.role();
    if (role == ROLE_SYSTEM_TEXT || role == ROLE_SYSTEM_PUSHBUTTON ||
        role == ROLE_SYSTEM_STATICTEXT)
      found[o.name()] = w;
  }
  return found;
}

class WindowsScreenReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string release = env(L"VANTREL_RELEASE_DIR"), media = env(L"VANTREL_TEST_MEDIA");
    ASSERT_FALSE(release.empty() || media.empty()) << "run through scripts/test/windows.sh";
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // The program in a folder of its own, where its settings file goes; media whose names hold
    // Chinese and an emoji.
    fs::create_directories(program_dir_);
    for (const char* file : {"vantrel_gui.exe", "ffmpeg.exe"})
      fs::copy_file(wide_path(release) / file, program_dir_ / file);
    fs::create_directories(out_);
    fs::copy_file(wide_path(media) / "audio.m4a", audio_);
    fs::copy_file(wide_path(media) / "video.mp4", video_);
  }
  // Hears the program's events from here on, as a screen reader does.
  void listen(DWORD process) {
    heard = &heard_;
    hook_ = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
                              &on_event, process, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook_);
  }
  void TearDown() override {
    if (hook_) ::UnhookWinEvent(hook_);
    heard = nullptr;
    ::CoUninitialize();
  }
  // The names the focus events brought, in their order, from the `from`th event on.
  std::vector<std::string> focused_names(std::size_t from) const {
    std::vector<std::string> names;
    for (std::size_t i = from; i < heard_.size(); ++i)
      if (heard_[i].event == EVENT_OBJECT_FOCUS && !heard_[i].name.empty())
        names.push_back(heard_[i].name);
    return names;
  }

  testing::ScratchDir scratch_{" 读屏"};
  const fs::path program_dir_ = scratch_ / L"程序", out_ = scratch_ / L"输出 😀 目录";
  const fs::path audio_ = scratch_ / L"音轨 😀.m4a", video_ = scratch_ / L"画面 #1.mp4";
  std::vector<Heard> heard_;
  HWINEVENTHOOK hook_ = nullptr;
};

// Each field, button and text of the window reads with its role, a name that tells it from the
// others, its text and its state; Tab's focus is told as it moves; the fields take text set
// through their objects, and "开始合并" pressed by its default action merges, its outcome told
// by the status line's change.
TEST_F(WindowsScreenReaders, EachControlReadsAndTheWindowMergesThroughItsObjects) {
  const Program program(program_dir_ / "vantrel_gui.exe");
  ASSERT_TRUE(program.started());
  listen(program.id());
  HWND top = nullptr;
  ASSERT_TRUE(pump_until([&] { return (top = program.window()) != nullptr; }))
      << "the window did not show";
  // The frame reads by its title, as the system's own object of any window does.
  {
    IAccessible* frame = nullptr;
    ASSERT_EQ(::AccessibleObjectFromWindow(top, static_cast<DWORD>(OBJID_CLIENT),
                                           __uuidof(IAccessible), reinterpret_cast<void**>(&frame)),
              S_OK);
    EXPECT_EQ(Object(frame, self()).name(), "Vantrel - 音视频合并");
  }
  std::map<std::string, HWND> controls;
  const std::vector<std::string> fields = {"音频文件：", "视频文件：", "输出目录："};
  const std::vector<std::string> buttons = {"浏览...（音频文件）", "浏览...（视频文件）",
                                            "浏览...（输出目录）", "打开目录", "开始合并"};
  ASSERT_TRUE(pump_until([&] {
    controls = controls_of(top);
    return controls.size() >= fields.size() + buttons.size() + 2;
  })) << "the window's controls do not all read: "
      << ::testing::PrintToString(controls);
  RECT window_place{};
  ::GetWindowRect(top, &window_place);
  const auto inside = [&](const RECT& r) {
    return r.right > r.left && r.bottom > r.top && r.left >= window_place.left &&
           r.top >= window_place.top && r.right <= window_place.right &&
           r.bottom <= window_place.bottom;
  };
  for (const std::string& name : fields) {
    SCOPED_TRACE(name);
    ASSERT_EQ(controls.count(name), 1u);
    const Object o = from_window(controls[name]);
    EXPECT_EQ(o.role(), ROLE_SYSTEM_TEXT);
    EXPECT_TRUE(o.state() & STATE_SYSTEM_FOCUSABLE);
    EXPECT_FALSE(o.state() & STATE_SYSTEM_UNAVAILABLE);
    EXPECT_TRUE(inside(o.place()));
  }
  for (const std::string& name : buttons) {
    SCOPED_TRACE(name);
    ASSERT_EQ(controls.count(name), 1u);
    const Object o = from_window(controls[name]);
    EXPECT_EQ(o.role(), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(o.default_action(), "按下");
    EXPECT_TRUE(o.state() & STATE_SYSTEM_FOCUSABLE);
    EXPECT_TRUE(inside(o.place()));
  }
  EXPECT_EQ(from_window(controls["打开目录"]).description(), "输出目录：");
  ASSERT_EQ(controls.count(" 输出文件名 = yyyyMMdd_HHmmss.mp4"), 1u);
  ASSERT_EQ(controls.count("就绪。（已启用拖放）"), 1u);
  const HWND status = controls["就绪。（已启用拖放）"];
  EXPECT_EQ(from_window(status).role(), ROLE_SYSTEM_STATICTEXT);
  EXPECT_TRUE(from_window(status).state() & STATE_SYSTEM_READONLY);

  // Tab goes through the fields, each followed by its buttons, and "开始合并", each focus told.
  ::SetForegroundWindow(top);
  const std::vector<std::string> order = {fields[0], buttons[0], fields[1],  buttons[1],
                                          fields[2], buttons[2], buttons[3], buttons[4]};
  std::size_t from = heard_.size();
  std::vector<std::string> told;
  for (std::size_t i = 0; i < order.size() + 1; ++i) {
    ASSERT_TRUE(program.focus()) << "the window has no focus";
    const std::size_t before = focused_names(from).size();
    press_tab();
    ASSERT_TRUE(pump_until([&] { return focused_names(from).size() > before; }))
        << "no focus event came for Tab " << i
        << "; heard so far: " << ::testing::PrintToString(focused_names(from));
  }
  told = focused_names(from);
  // Where the focus started is the window's own affair: the order from the first field on.
  const auto first = std::find(told.begin(), told.end(), fields[0]);
  ASSERT_NE(first, told.end()) << ::testing::PrintToString(told);
  std::vector<std::string> cycle(first, told.end());
  cycle.insert(cycle.end(), told.begin(), first);
  cycle.resize(std::min(cycle.size(), order.size()));
  EXPECT_EQ(cycle, order);

  // The fields take text through their objects, Chinese and an emoji as they are.
  const auto set = [&](const std::string& field, const fs::path& path) {
    const Object o = from_window(controls[field]);
    const std::wstring text = path.wstring();
    BSTR value = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    EXPECT_EQ(o.object->put_accValue(o.child, value), S_OK);
    ::SysFreeString(value);
    EXPECT_EQ(o.value(), utf8(path));
  };
  set(fields[0], audio_);
  set(fields[1], video_);
  set(fields[2], out_);

  // "开始合并" by its default action: the merge runs, and the status line's change is told.
  from = heard_.size();
  {
    const Object merge = from_window(controls["开始合并"]);
    ASSERT_EQ(merge.object->accDoDefaultAction(merge.child), S_OK);
  }
  HWND box = nullptr;
  ASSERT_TRUE(pump_until([&] { return (box = program.box()) != nullptr; }))
      << "no box told the merge's outcome";
  std::vector<std::string> status_told;
  ASSERT_TRUE(pump_until([&] {
    status_told.clear();
    bool live = false;
    for (std::size_t i = from; i < heard_.size(); ++i) {
      if (heard_[i].window != status) continue;
      if (heard_[i].event == EVENT_OBJECT_NAMECHANGE) status_told.push_back(heard_[i].name);
      live = live || heard_[i].event == EVENT_OBJECT_LIVEREGIONCHANGED;
    }
    return live && !status_told.empty() && status_told.back().starts_with("成功：");
  })) << "the status line's changes told: "
      << ::testing::PrintToString(status_told);
  EXPECT_EQ(from_window(status).name(), status_told.back());
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(out_)) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].extension(), ".mp4");
  EXPECT_GT(fs::file_size(written[0]), 0u);
  // The system's own box; once it is closed the window takes the focus back.
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(pump_until([&] { return program.box() == nullptr; }));
}

}  // namespace
}  // namespace vantrel
