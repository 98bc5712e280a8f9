// The Windows-only code, run for real (under Wine on the build machine).
#include <gtest/gtest.h>
#include <windows.h>
// shlobj.h (DROPFILES) needs the types of windows.h.
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/app.hpp"
#include "app/desktop.hpp"
#include "app/window_scale.hpp"
#include "input/drop_targets.hpp"
#include "merge/merge.hpp"
#include "platform/file_drops.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"
#include "platform/windows_error.hpp"
#include "settings/settings.hpp"
#include "support/scratch.hpp"
#include "support/window_layout.hpp"
#include "support/windows_paths.hpp"
#include "tk/tk.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

using testing::utf8;

fs::path child() {
  return fs::path(TEST_CHILD);
}

class Windows : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_{" 测试"};
  const fs::path& dir_ = scratch_.path();
};

// Explorer's drop of files onto a point of the window's client area, as the system delivers it:
// WM_DROPFILES with the wide names, each ended by a NUL and the list by another, and the point in
// a DROPFILES block.
void drop_like_explorer(HWND window, const std::vector<std::wstring>& files, POINT at) {
  std::wstring list;
  for (const std::wstring& f : files) list += f + L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + (list.size() + 1) * sizeof(wchar_t);
  const HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
  ASSERT_NE(memory, nullptr);
  auto* block = static_cast<DROPFILES*>(::GlobalLock(memory));
  block->pFiles = sizeof(DROPFILES);
  block->pt = at;
  block->fWide = TRUE;
  std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(block + 1));
  ::GlobalUnlock(memory);
  // The window's procedure takes the drop, and frees it.
  ASSERT_TRUE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  ::SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// Paths as the system gives them, network paths and long-path forms included, reach the field
// under the drop exactly: the window hands the system's list of paths to the handlers as it is.
TEST_F(Windows, TheSystemsDroppedPathsReachTheFieldsUnchanged) {
  const std::wstring names[] = {L"Don't.m4a",  L"x{y}.mp4",      L"a'b {c}.mp4",
                                L"音频 😀.m4a", L"$x #1;[2].m4a", L"}{.mp4"};
  for (const std::wstring& n : names) std::ofstream(dir_ / n) << "x";
  std::vector<std::wstring> paths;
  for (const std::wstring& n : names) {
    wchar_t full[MAX_PATH];
    ASSERT_GT(::GetFullPathNameW((dir_ / n).wstring().c_str(), MAX_PATH, full, nullptr), 0u);
    paths.push_back(full);
  }
  paths.insert(paths.end(), {L"\\\\server\\share\\a.m4a", L"\\\\server\\share\\dir\\",
                             L"\\\\?\\C:\\long\\x.mp4", L"C:\\", L"D:"});

  auto created = tk::Interp::create({.library_folder = TCLTK_LIBRARIES, .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  DnD_AVAILABLE = load_dnd(*interp);
  App app(*interp, utf8(dir_));
  // The window the program watches: the toplevel's own, which the system finds under the point
  // (the frame that Tk makes around it when it is first shown has none of its own).
  const HWND watched = reinterpret_cast<HWND>(tk::native_frame(*interp, ".").value_or(0));
  interp->check({"wm", "geometry", ".", "700x300+40+40"});
  interp->check({"update"});
  const Widgets& w = app.widgets();
  // The middle of the audio field, in the frame's client area.
  POINT at{std::stoi(interp->check({"winfo", "rootx", w.audio_entry})) + 20,
           std::stoi(interp->check({"winfo", "rooty", w.audio_entry})) + 5};
  ASSERT_TRUE(::ScreenToClient(watched, &at));
  for (const std::wstring& p : paths) {
    drop_like_explorer(watched, {p}, at);
    EXPECT_EQ(interp->get_var(w.audio_var), utf8(fs::path(p)));
  }
}

// Explorer's drops on the other targets do what tkdnd's do on X11: the video field takes the
// first item, the folder field the first folder, which the settings file beside the program then
// holds (a file changes nothing there), and the rest of the window sorts a drop by kind into the
// empty fields.
TEST_F(Windows, TheSystemsDropsOnEveryTargetDoWhatTkdndsDo) {
  const fs::path audio = dir_ / L"音频 1.m4a", video = dir_ / L"视频 1.mp4";
  const fs::path folder = dir_ / L"输出 目录", other = dir_ / L"另一个 目录";
  const fs::path program = dir_ / L"程序";
  for (const fs::path& d : {folder, other, program}) fs::create_directories(d);
  std::ofstream(audio) << "a";
  std::ofstream(video) << "v";
  const fs::path settings = program / L"vantrel_gui_config.json";
  const auto remembered = [&] {
    return fs::exists(settings) ? initial_outdir(parse_settings(testing::read_text(settings)))
                                : std::string("<none>");
  };

  auto created = tk::Interp::create({.library_folder = TCLTK_LIBRARIES, .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  DnD_AVAILABLE = load_dnd(*interp);
  App app(*interp, utf8(program));
  const HWND watched = reinterpret_cast<HWND>(tk::native_frame(*interp, ".").value_or(0));
  interp->check({"wm", "geometry", ".", "700x300+40+40"});
  interp->check({"update"});
  const Widgets& w = app.widgets();
  // A point of `widget`, in the watched window's client area.
  const auto at = [&](const std::string& widget, int dx, int dy) {
    POINT p{std::stoi(interp->check({"winfo", "rootx", widget})) + dx,
            std::stoi(interp->check({"winfo", "rooty", widget})) + dy};
    EXPECT_TRUE(::ScreenToClient(watched, &p));
    return p;
  };
  const auto field = [&](const std::string& var) { return interp->get_var(var); };

  drop_like_explorer(watched, {audio.wstring(), video.wstring()}, at(w.video_entry, 20, 5));
  EXPECT_EQ(field(w.video_var), utf8(audio));
  EXPECT_EQ(field(w.audio_var), "");

  drop_like_explorer(watched, {audio.wstring()}, at(w.outdir_entry, 20, 5));
  EXPECT_EQ(field(w.outdir_var), "");
  EXPECT_EQ(remembered(), "<none>");
  drop_like_explorer(watched, {audio.wstring(), folder.wstring()}, at(w.outdir_entry, 20, 5));
  EXPECT_EQ(field(w.outdir_var), utf8(folder));
  EXPECT_EQ(remembered(), utf8(folder));

  // Over a row label, and over the empty space below the rows.
  for (const POINT p : {at(w.audio_label, 5, 5), at(".", 350, 285)}) {
    interp->set_var(w.audio_var, "");
    interp->set_var(w.video_var, "");
    drop_like_explorer(watched, {video.wstring(), audio.wstring()}, p);
    EXPECT_EQ(field(w.audio_var), utf8(audio));
    EXPECT_EQ(field(w.video_var), utf8(video));
  }
  // A folder dropped on the window while the folder field is empty is taken and remembered.
  interp->set_var(w.outdir_var, "");
  drop_like_explorer(watched, {other.wstring(), audio.wstring()}, at(".", 350, 285));
  EXPECT_EQ(field(w.outdir_var), utf8(other));
  EXPECT_EQ(remembered(), utf8(other));
  EXPECT_EQ(interp->get_var(w.status_var), "就绪。（已启用拖放）");
}

// A program whose file is there but that needs a library the system does not have: the window
// says the file exists but could not be started.
TEST_F(Windows, AProgramMissingALibraryIsReportedAsNotStartedNotAsNotFound) {
  std::string bytes = testing::read_text(child());
  const std::size_t at = bytes.find("SHELL32.dll") != std::string::npos ? bytes.find("SHELL32.dll")
                                                                        : bytes.find("shell32.dll");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 11, "shellzz.dll");
  const fs::path broken = dir_ / "ffmpeg.exe";
  std::ofstream(broken, std::ios::binary) << bytes;
  const MergeResult merged = run_and_judge({.args = {utf8(broken)}}, utf8(broken), "x.mp4");
  EXPECT_EQ(merged.outcome, MergeOutcome::error);
  EXPECT_EQ(merged.text.rfind("无法启动 " + utf8(broken) + "：文件存在，但无法运行", 0), 0u)
      << merged.text;
}

TEST_F(Windows, AFolderTheShellCannotOpenIsReportedWithTheSystemsOwnText) {
  const auto r = open_in_file_manager(utf8(dir_ / L"不存在"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().program, "");
  EXPECT_EQ(r.error().error.scheme, "WinError");
  EXPECT_EQ(r.error().error.code, ERROR_FILE_NOT_FOUND);
  // The system's own text for the code, asked of the system here.
  wchar_t text[512] = {};
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, ERROR_FILE_NOT_FOUND, 0, text, 512, nullptr);
  ASSERT_GT(n, 0u);
  std::wstring expected(text, n);
  // It ends in a line break, which the program leaves out.
  while (!expected.empty() && (expected.back() == L'\r' || expected.back() == L'\n'))
    expected.pop_back();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(r.error().error.message, utf8(fs::path(expected)));
}

// A window the system refuses to watch for drops (here, as the toolkit names a handle that is no
// window) comes up without drops: the status line says why in the system's own words and the
// error's number, and the window works by typing and by the pickers.
TEST_F(Windows, AWindowThatCannotTakeDropsSaysWhyAndWorksByTypingAndPickers) {
  const auto watch = FileDropWatch::start(0, [](const FileDrop&) {});
  ASSERT_FALSE(watch);
  ASSERT_TRUE(watch.error().error);
  EXPECT_EQ(watch.error().error->scheme, "WinError");
  EXPECT_EQ(watch.error().error->code, ERROR_INVALID_WINDOW_HANDLE);

  auto created = tk::Interp::create({.library_folder = TCLTK_LIBRARIES, .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  DnD_AVAILABLE = load_dnd(*interp);
  ASSERT_TRUE(interp->eval(R"(
    rename wm ::test_wm
    proc wm {args} {
      if {$args eq {frame .}} { return 0x1 }
      uplevel 1 [list ::test_wm {*}$args]
    }
    proc tk_getOpenFile {args} { return {C:/picked/a.m4a} }
    proc tk_messageBox {args} { lappend ::boxes [dict get $args -message]; return ok })"));
  App app(*interp, utf8(dir_));
  const Widgets& w = app.widgets();
  const SystemError refused = windows_error(ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(interp->get_var(w.status_var), drops_unavailable(system_refusal(refused)));
  const std::string status = interp->get_var(w.status_var);
  std::cout << "[ status   ] " << status << "\n";
  EXPECT_EQ(status.rfind("就绪。（拖放不可用：", 0), 0u) << status;
  EXPECT_NE(status.find("错误代码 1400）"), std::string::npos) << status;
  EXPECT_EQ(status.find_first_of("()"), std::string::npos) << status;
  interp->check({w.audio_browse, "invoke"});
  EXPECT_EQ(interp->get_var(w.audio_var), "C:/picked/a.m4a");
  interp->check({w.video_entry, "insert", "0", "typed.mp4"});
  EXPECT_EQ(interp->get_var(w.video_var), "typed.mp4");
}

// A window whose procedure turns down the mark that makes it accept drops: DragAcceptFiles then
// returns as ever and no error code is set.
LRESULT CALLBACK refusing_drops(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_STYLECHANGING && wparam == static_cast<WPARAM>(GWL_EXSTYLE))
    reinterpret_cast<STYLESTRUCT*>(lparam)->styleNew &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// A window that does not take the mark comes up without drops and says so in a reason of its
// own, not in the system's text for "no error"; typing and the pickers work.
TEST_F(Windows, AWindowThatDoesNotTakeTheDropMarkSaysSoAndWorksByTypingAndPickers) {
  WNDCLASSW kind{};
  kind.lpfnWndProc = refusing_drops;
  kind.hInstance = ::GetModuleHandleW(nullptr);
  kind.lpszClassName = L"vantrel refusing drops";
  ASSERT_TRUE(::RegisterClassW(&kind) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  const HWND refusing = ::CreateWindowExW(0, kind.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0,
                                          100, 100, nullptr, nullptr, kind.hInstance, nullptr);
  ASSERT_NE(refusing, nullptr);
  struct Destroy {
    HWND window;
    ~Destroy() { ::DestroyWindow(window); }
  } destroy{refusing};
  ::DragAcceptFiles(refusing, TRUE);
  ASSERT_FALSE(::GetWindowLongPtrW(refusing, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  auto created = tk::Interp::create({.library_folder = TCLTK_LIBRARIES, .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  DnD_AVAILABLE = load_dnd(*interp);
  ASSERT_EQ(DnD_AVAILABLE, DropSource::system);
  interp->set_var("::refusing", std::to_string(reinterpret_cast<std::uintptr_t>(refusing)));
  ASSERT_TRUE(interp->eval(R"(
    rename wm ::test_wm
    proc wm {args} {
      if {$args eq {frame .}} { return [format 0x%x $::refusing] }
      uplevel 1 [list ::test_wm {*}$args]
    }
    proc tk_getOpenFile {args} { return {C:/picked/a.m4a} }
    proc tk_messageBox {args} { lappend ::boxes [dict get $args -message]; return ok })"));
  App app(*interp, utf8(dir_));
  const Widgets& w = app.widgets();
  const std::string status = interp->get_var(w.status_var);
  std::cout << "[ status   ] " << status << "\n";
  EXPECT_EQ(status, "就绪。（拖放不可用：窗口不接受文件拖放）");
  // The window's own procedure is its own again.
  EXPECT_EQ(::GetWindowLongPtrW(refusing, GWLP_WNDPROC),
            reinterpret_cast<LONG_PTR>(&refusing_drops));
  interp->check({w.audio_browse, "invoke"});
  EXPECT_EQ(interp->get_var(w.audio_var), "C:/picked/a.m4a");
  interp->check({w.video_entry, "insert", "0", "typed.mp4"});
  EXPECT_EQ(interp->get_var(w.video_var), "typed.mp4");
  EXPECT_EQ(interp->get_var("::boxes"), "");
}

TEST_F(Windows, OutputIsReadAsUtf8WhereValidElseStrictlyByTheAnsiCodePage) {
  const UINT acp = ::GetACP();
  std::cout << "[ acp      ] " << acp << "\n";
  // What FFmpeg prints whatever the code page: UTF-8.
  EXPECT_EQ(decode_system_text("Z:\\媒体\\坏的.m4a: Invalid data"),
            "Z:\\媒体\\坏的.m4a: Invalid data");
  if (acp == 936) {
    EXPECT_EQ(decode_system_text("\xb4\xed\xce\xf3"), "错误");
    const auto cut_short = decode_system_text("\xb4\xed\xce");
    ASSERT_FALSE(cut_short);
    EXPECT_EQ(cut_short.error().encoding, "cp936");
    EXPECT_EQ(cut_short.error().offset, 2u);
  } else if (acp == 1252) {
    // Every byte has a meaning in code page 1252, so nothing can be rejected there.
    EXPECT_EQ(decode_system_text("caf\xe9 \x80"), "café €");
  } else {
    GTEST_SKIP() << "no cases for code page " << acp;
  }
  const auto r = run_captured({.args = {utf8(child()), "print", "41420d0a43"}});
  ASSERT_TRUE(r);
  const auto text = decode_system_text(r->err);
  ASSERT_TRUE(text) << text.error().encoding;
  EXPECT_EQ(normalise_line_endings(*text), "AB\nC");
}

TEST_F(Windows, ToolLookupReadsPathWhateverTheCaseOfItsName) {
  const fs::path bin = dir_ / "工具 bin";
  fs::create_directories(bin);
  std::ofstream(bin / "ffmpeg.exe") << "x";
  fs::create_directories(dir_ / "decoy" / "ffmpeg.exe");  // a folder of that name is passed over
  const std::wstring value =
      L"C:\\nowhere;" + (dir_ / "decoy").wstring() + L";\"" + bin.wstring() + L"\";";
  // Set under another case of its name.
  testing::ScopedEnv path("Path", utf8(fs::path(value)));
  const ToolChoice found = which_ffmpeg("C:\\nowhere");
  path.set(utf8(dir_ / "decoy"));
  const ToolChoice bare = which_ffmpeg("C:\\nowhere");
  EXPECT_EQ(found.path, utf8(bin) + "\\ffmpeg.exe");
  EXPECT_EQ(found.search, SearchPath::no);
  // Nothing along the path and nothing in the program folder: the bare name, for the system.
  EXPECT_EQ(bare.path, "ffmpeg.exe");
  EXPECT_EQ(bare.search, SearchPath::yes);
}

TEST_F(Windows, TheProgramFolderComesFromTheModulesOwnFileName) {
  const std::string folder = program_folder("some name that is not the path");
  EXPECT_TRUE(is_regular_file(folder + "\\vantrel_win_tests.exe")) << folder;
  EXPECT_EQ(folder.find('/'), std::string::npos);
}

TEST_F(Windows, SettingsAreWrittenWithCrLfAndReadBack) {
  const std::string path = utf8(dir_ / settings_file_name);
  const Json saved = with_outdir(parse_settings("{\"keep\": [1]}"), "D:\\视频\\输出");
  ASSERT_TRUE(write_settings_file(path, saved, host_os));
  const std::string bytes = read_file(path).value_or("<unreadable>");
  EXPECT_EQ(bytes,
            "{\r\n  \"keep\": [\r\n    1\r\n  ],\r\n  \"outdir\": \"D:\\\\视频\\\\输出\"\r\n}");
  EXPECT_EQ(parse_settings(bytes), saved);
}

TEST_F(Windows, OutputPathsFollowTheRulesOnRealPaths) {
  // A drive letter and its colon alone name the current directory of that drive.
  const std::string drive = current_directory().value_or("").substr(0, 2);
  EXPECT_TRUE(is_directory(drive)) << drive;
  EXPECT_EQ(output_path(drive, "t", host_os), drive + "t.mp4");
  const std::string slashes = utf8(dir_);
  std::string forward = slashes;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  EXPECT_TRUE(is_directory(forward));
  EXPECT_EQ(output_path(forward, "t", host_os), forward + "\\t.mp4");
  EXPECT_EQ(output_path(forward + "/", "t", host_os), forward + "/t.mp4");
  std::ofstream(fs::path(utf8_to_utf16(output_path(forward, "t", host_os)))) << "x";
  EXPECT_TRUE(fs::exists(dir_ / "t.mp4"));
}

TEST_F(Windows, TheWindowComesUpWithVistaAndTheSystemsDrops) {
  auto created = tk::Interp::create({.library_folder = TCLTK_LIBRARIES, .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  // No extension to install: the system's own drops. The extension is never even asked for, so
  // no tkdnd placed anywhere could stand in for them (nor be missing and need installing).
  ASSERT_TRUE(interp->eval("package ifneeded tkdnd 2.6 {set ::tkdnd_asked 1}"));
  DnD_AVAILABLE = load_dnd(*interp);
  EXPECT_EQ(DnD_AVAILABLE, DropSource::system);
  EXPECT_FALSE(interp->call({"package", "present", "tkdnd"}));
  EXPECT_EQ(interp->get_var("::tkdnd_asked"), "");
  choose_theme(*interp);
  const std::string names = interp->check({"ttk::style", "theme", "names"});
  std::cout << "[ themes   ] " << names << "\n";
  // Tk on Windows always offers "vista" (it falls back to the classic look where themes are off).
  EXPECT_NE(interp->check({"lsearch", "-exact", names, "vista"}), "-1") << names;
  EXPECT_EQ(interp->check({"ttk::style", "theme", "use"}), "vista");
  App app(*interp, utf8(dir_));
  EXPECT_EQ(interp->check({"wm", "title", "."}), "Vantrel - 音视频合并");
  EXPECT_EQ(interp->get_var(app.widgets().status_var), "就绪。（已启用拖放）");
  const std::uintptr_t frame = tk::native_frame(*interp, ".").value_or(0);
  std::cout << "[ frame    ] " << interp->check({"wm", "frame", "."}) << "\n";
  EXPECT_TRUE(::GetWindowLongPtrW(reinterpret_cast<HWND>(frame), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_EQ(Settings(utf8(dir_)).config_path(),
            utf8(dir_) + "\\" + std::string(settings_file_name));
}

// The window at the system's DPI, which the test script sets through Wine's registry (LogPixels)
// and names in VANTREL_EXPECTED_DPI; 96 when it sets none.
TEST_F(Windows, ScaleTheWindowFollowsTheSystemsDpiAndShowsEveryWidgetWhole) {
  wchar_t value[16];
  const DWORD n = ::GetEnvironmentVariableW(L"VANTREL_EXPECTED_DPI", value, 16);
  const int expected_dpi = n ? std::stoi(std::wstring(value, n)) : 96;
  auto created = tk::Interp::create({.library_folder = TCLTK_LIBRARIES, .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  use_desktop_dpi(*interp);
  App app(*interp, utf8(dir_));
  interp->check({"update"});
  std::cout << "[ scaling  ] " << interp->check({"tk", "scaling"}) << "\n";
  const WindowSizes sizes = window_sizes(expected_dpi);
  testing::expect_whole_window(*interp, sizes.width, sizes.height);
}

TEST_F(Windows, AMergeThroughTheWindowRunsAStandInToolWithChinesePaths) {
  const fs::path bin = dir_ / L"工具";
  const fs::path out = dir_ / L"输出 目录";
  fs::create_directories(bin);
  fs::create_directories(out);
  fs::copy_file(child(), bin / "ffmpeg.exe");
  std::ofstream(dir_ / L"音频.m4a") << "a";
  std::ofstream(dir_ / L"视频 1.mp4") << "v";
  const testing::ScopedEnv path("PATH", utf8(bin));

  auto created = tk::Interp::create({.library_folder = TCLTK_LIBRARIES, .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  ASSERT_TRUE(interp->eval(
      "proc tk_messageBox {args} { lappend ::boxes [dict get $args -message]; return ok }"));
  App app(*interp, utf8(dir_));
  const Widgets& w = app.widgets();
  interp->set_var(w.audio_var, utf8(dir_ / L"音频.m4a"));
  interp->set_var(w.video_var, utf8(dir_ / L"视频 1.mp4"));
  interp->set_var(w.outdir_var, utf8(out));
  interp->check({w.merge_btn, "invoke"});

  const std::string box = interp->check({"lindex", interp->get_var("::boxes"), "0"});
  ASSERT_EQ(box.rfind("合并成功：\n", 0), 0u) << box;
  const std::string output = box.substr(std::string("合并成功：\n").size());
  EXPECT_EQ(output.rfind(utf8(out) + "\\", 0), 0u) << output;
  EXPECT_TRUE(is_regular_file(output));
  EXPECT_EQ(interp->get_var(w.audio_var), "");
}

}  // namespace
}  // namespace vantrel
