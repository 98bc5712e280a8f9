// The Windows program with real parts under Wine: files dragged from a Linux program onto its
// window, and merges by a real FFmpeg for Windows. The Linux side of each (the drag, the checksums
// by Debian's FFmpeg) is done by scripts/test/wine-linux-helper.sh, which scripts/test/windows.sh
// starts; the tests find it, the media and the tool through environment variables.
#include <gtest/gtest.h>
#include <windows.h>
// shlobj.h (DROPFILES) needs the types of windows.h.
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "app/app.hpp"
#include "app/desktop.hpp"
#include "input/drop_targets.hpp"
#include "merge/merge.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "settings/settings.hpp"
#include "support/download_pairs.hpp"
#include "support/scratch.hpp"
#include "support/stream_hashes.hpp"
#include "support/ui.hpp"
#include "support/windows_paths.hpp"
#include "support/windows_window.hpp"
#include "support/wine_shell.hpp"
#include "tk/tk.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

using testing::env;
using testing::Ui;
using testing::utf8;
using testing::wide_path;

// The Linux path of a Windows path, as Wine itself maps it.
std::string unix_path(const fs::path& p) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!to_unix) return "";
  char* name = to_unix(fs::absolute(p).wstring().c_str());
  if (!name) return "";
  std::string out(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return out;
}

/// Sends one request to the Linux helper and waits for its answer, running the window's events
/// meanwhile (a drag needs the window to answer the drag source).
std::string ask_linux_side(const std::vector<std::string>& lines, tk::Interp* pump) {
  static int counter = 0;
  const fs::path folder = wide_path(env(L"VANTREL_LINUX_HELPER"));
  const fs::path name = folder / ("request-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(counter++));
  const fs::path part = fs::path(name.wstring() + L".part");
  {
    std::ofstream out(part, std::ios::binary);
    for (const std::string& line : lines) out << line << "\n";
  }
  fs::rename(part, fs::path(name.wstring() + L".request"));
  const fs::path answer = fs::path(name.wstring() + L".answer");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(answer) && std::chrono::steady_clock::now() < deadline) {
    if (pump) pump->check({"update"});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Events that arrived with the end of the drag.
  for (int i = 0; pump && i < 20; ++i) {
    pump->check({"update"});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string text = testing::read_text(answer);
  std::error_code ec;
  fs::remove(answer, ec);
  return text;
}

// Per-stream packet checksums ("a" and "v" to MD5) by Debian 13's FFmpeg.
std::map<std::string, std::string> stream_hashes(const fs::path& file) {
  return testing::parse_stream_hashes(ask_linux_side({"hash", unix_path(file)}, nullptr));
}

// What Debian 13's FFmpeg does with a pair, run on the Linux side with the program's command.
struct Reference {
  bool merged = false;                        // exit status 0 and an output file that is not empty
  std::string report;                         // its report of a refusal, as the window shows one
  std::string folder;                         // the Linux folder it wrote its output into
  std::string sha256;                         // of the bytes it wrote
  std::map<std::string, std::string> hashes;  // per stream, of what it wrote
};

// The SHA-256 of a file's bytes, by the Linux side.
std::string sha256_of(const fs::path& file) {
  std::string answer = ask_linux_side({"sha256", unix_path(file)}, nullptr);
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

Reference reference_merge(const fs::path& audio, const fs::path& video) {
  // "exit N size S", the output's path, its SHA-256, the tool's standard error up to a line
  // "--", then the per-stream packet checksums of what it wrote.
  std::istringstream answer(ask_linux_side({"merge", unix_path(audio), unix_path(video)}, nullptr));
  std::string status, line, err;
  std::getline(answer, status);
  Reference r;
  std::string output;
  std::getline(answer, output);
  r.folder = output.substr(0, output.rfind('/'));
  std::getline(answer, r.sha256);
  while (std::getline(answer, line) && line != "--") err += line + "\n";
  std::stringstream rest;
  rest << answer.rdbuf();
  r.merged = status.rfind("exit 0 size ", 0) == 0 && status != "exit 0 size 0";
  r.report = failure_report(err, "");
  if (r.merged) r.hashes = testing::parse_stream_hashes(rest.str());
  return r;
}

// A real window of the program under Wine, with its message boxes recorded.
class WindowsReal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (env(L"VANTREL_LINUX_HELPER").empty())
      FAIL() << "run through scripts/test/windows.sh, which starts the Linux helper";
    program_ = dir_ / L"程序";
    fs::create_directories(program_);
    open_window(TCLTK_LIBRARIES, program_);
  }
  enum class Boxes { recorded, shown };
  /// A fresh window of the program with its script libraries from `libraries` and its program
  /// folder `program`, its message boxes recorded (or shown, as the system's own, modal).
  void open_window(const std::string& libraries, const fs::path& program,
                   Boxes boxes = Boxes::recorded) {
    ui_.reset();
    app_.reset();
    interp_.reset();
    auto created = tk::Interp::create({.library_folder = libraries, .app_name = ""});
    ASSERT_TRUE(created) << created.error();
    interp_ = std::move(*created);
    if (boxes == Boxes::recorded) {
      ASSERT_TRUE(
          interp_->eval("proc tk_messageBox {args} {"
                        "  lappend ::boxes [list [dict get $args -title]"
                        " [dict get $args -message]]; return ok }"));
    }
    DnD_AVAILABLE = load_dnd(*interp_);
    choose_theme(*interp_);
    app_ = std::make_unique<App>(*interp_, utf8(program));
    ui_ = std::make_unique<Ui>(*interp_, app_->widgets());
  }
  void TearDown() override {
    ui_.reset();
    app_.reset();
    interp_.reset();
  }
  /// Puts the window where the drags expect it and waits, its events handled, until it is
  /// mapped: up to two minutes, as a loaded machine may take.
  bool show_window() {
    interp_->check({"wm", "geometry", ".", "700x300+300+40"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (interp_->check({"winfo", "ismapped", "."}) != "1") {
      if (std::chrono::steady_clock::now() > until) return false;
      interp_->check({"update"});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  struct Box {
    std::string title, message;
  };
  std::vector<Box> boxes() {
    std::vector<Box> out;
    const std::string all = interp_->get_var("::boxes");
    const int n = std::stoi(interp_->check({"llength", all}));
    for (int i = 0; i < n; ++i) {
      const std::string box = interp_->check({"lindex", all, std::to_string(i)});
      out.push_back({interp_->check({"lindex", box, "0"}), interp_->check({"lindex", box, "1"})});
    }
    return out;
  }
  testing::ScratchDir scratch_{" 真实"};
  const fs::path& dir_ = scratch_.path();
  fs::path program_;
  std::unique_ptr<tk::Interp> interp_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Ui> ui_;
};

// The window that takes file drops at the point, as the system finds it for a drop: the one under
// the point, or the nearest around it that accepts files.
HWND accepting_files_at(POINT point) {
  for (HWND w = ::WindowFromPoint(point); w; w = ::GetParent(w))
    if (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return w;
  return nullptr;
}

class WindowsDrops : public WindowsReal {
 protected:
  void SetUp() override {
    WindowsReal::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(show_window()) << "the window was not mapped";
  }
  /// Drags the files from the Linux program to the point (x, y) of `widget` and drops them.
  void drag_to(const std::vector<fs::path>& files, const std::string& widget, int x, int y) {
    const int root_x = std::stoi(interp_->check({"winfo", "rootx", widget})) + x;
    const int root_y = std::stoi(interp_->check({"winfo", "rooty", widget})) + y;
    std::vector<std::string> request = {"drag " + std::to_string(root_x) + " " +
                                        std::to_string(root_y)};
    for (const fs::path& f : files) request.push_back(unix_path(f));
    EXPECT_EQ(ask_linux_side(request, interp_.get()), "dragged\n");
  }
  void clear() {
    ui_->audio_var.set("");
    ui_->video_var.set("");
    ui_->outdir_var.set("");
  }
  /// The point (x, y) of `widget` on the screen.
  POINT at(const std::string& widget, int x, int y) {
    return {std::stoi(interp_->check({"winfo", "rootx", widget})) + x,
            std::stoi(interp_->check({"winfo", "rooty", widget})) + y};
  }
  /// Drags with the pointer from `from` (an item of another program, which starts the drag) to
  /// `to`, the window answering meanwhile when `pump` is given.
  static std::string drag_from(POINT from, POINT to, tk::Interp* pump) {
    return ask_linux_side({"drag-from " + std::to_string(from.x) + " " + std::to_string(from.y) +
                           " " + std::to_string(to.x) + " " + std::to_string(to.y)},
                          pump);
  }
};

// Wine's own programs that start OLE drags of files, showing a folder: Explorer, and the Open
// dialog of Notepad (which starts in the folder, its working directory). Each is put where it
// covers none of the program's window, and closed again at the end. Wine's Explorer takes its
// folder (/root,FOLDER) only from a command line that does not quote it: the folder's path has no
// space.
class WineShellSource {
 public:
  enum class Kind { explorer, open_dialog };
  WineShellSource(Kind kind, const fs::path& folder) : kind_(kind) {
    wchar_t windows[MAX_PATH];
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const fs::path system_folder(windows);
    if (kind == Kind::explorer) {
      const auto started = start_detached(
          {.args = {utf8(system_folder / L"explorer.exe"), "/root," + utf8(folder)}});
      if (!started) return;
      window_ = testing::wait_for_window(L"ExplorerWClass", folder.filename().wstring(), 30);
    } else {
      const fs::path before = fs::current_path();
      fs::current_path(folder);
      const auto started = start_detached({.args = {utf8(system_folder / L"notepad.exe")}});
      fs::current_path(before);
      if (!started) return;
      owner_ = testing::wait_for_window(L"Notepad", L"", 30);
      if (!owner_) return;
      // File > Open (Notepad's command 0x101), whose dialog the notepad window owns.
      ::PostMessageW(owner_, WM_COMMAND, 0x101, 0);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!window_ && std::chrono::steady_clock::now() < until) {
        for (HWND w = ::FindWindowW(L"#32770", nullptr); w && !window_;
             w = ::FindWindowExW(nullptr, w, L"#32770", nullptr))
          if (::GetWindow(w, GW_OWNER) == owner_ && ::IsWindowVisible(w)) window_ = w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (!window_) return;
    if (kind == Kind::open_dialog) {
      // Notepad shows text files first: the last file type (all files) shows every one.
      const HWND types = ::GetDlgItem(window_, 0x470 /* cmb1 */);
      const LRESULT count = ::SendMessageW(types, CB_GETCOUNT, 0, 0);
      if (count > 0) {
        ::SendMessageW(types, CB_SETCURSEL, count - 1, 0);
        for (const WORD notice : {CBN_SELENDOK, CBN_SELCHANGE})
          ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(0x470, notice),
                         reinterpret_cast<LPARAM>(types));
      }
    }
    ::SetWindowPos(window_, nullptr, 0, 400, 640, 380, SWP_NOZORDER | SWP_NOACTIVATE);
    if (owner_) ::SetWindowPos(owner_, nullptr, 660, 450, 600, 330, SWP_NOZORDER | SWP_NOACTIVATE);
    list_ = testing::find_inside(window_, L"SysListView32");
  }
  ~WineShellSource() {
    if (kind_ == Kind::open_dialog && window_) ::PostMessageW(window_, WM_COMMAND, IDCANCEL, 0);
    if (HWND top = owner_ ? owner_ : window_) ::PostMessageW(top, WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  WineShellSource(const WineShellSource&) = delete;
  WineShellSource& operator=(const WineShellSource&) = delete;
  const char* name() const { return kind_ == Kind::explorer ? "Explorer" : "the Open dialog"; }
  HWND window() const { return window_; }
  /// What was found of it, for a failure's message.
  std::string found() const {
    std::string text = std::string(name()) + ": ";
    if (!window_) return text + "no window";
    wchar_t title[256] = {};
    ::GetWindowTextW(window_, title, 256);
    text += "window \"" + utf8(fs::path(title)) + "\"";
    if (!list_) return text + ", no list";
    const HWND types = ::GetDlgItem(window_, 0x470);
    return text + ", a list of " + std::to_string(::SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)) +
           " items" +
           (types ? ", file type " + std::to_string(::SendMessageW(types, CB_GETCURSEL, 0, 0)) +
                        " of " + std::to_string(::SendMessageW(types, CB_GETCOUNT, 0, 0))
                  : "");
  }
  /// Where the item `name` shows in the source's list; none when it does not.
  std::optional<POINT> item(const fs::path& name) const {
    if (!list_) return std::nullopt;
    if (auto p = testing::list_item_point(list_, name.wstring(), 10)) return p;
    // A list that hides the extensions of known kinds of files.
    return testing::list_item_point(list_, name.stem().wstring(), 1);
  }

 private:
  Kind kind_;
  HWND owner_ = nullptr, window_ = nullptr, list_ = nullptr;
};

// Files and a folder dragged from Wine's own Explorer and from Notepad's Open dialog, whose drags
// are OLE drags as on Windows (Wine never turns them into WM_DROPFILES), land in the field they
// are dropped on, with their Chinese names intact.
// A folder whose path holds no space, for Wine's Explorer; removed at the end.
class SourceFolder {
 public:
  explicit SourceFolder(const wchar_t* name)
      : path_(fs::temp_directory_path() /
              (std::wstring(name) + L"-" + std::to_wstring(::GetCurrentProcessId()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~SourceFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  SourceFolder(const SourceFolder&) = delete;
  SourceFolder& operator=(const SourceFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST_F(WindowsDrops, DragsFromWinesExplorerAndOpenDialogLandWhereTheyAreDropped) {
  ASSERT_EQ(ui_->status_var.get(), "就绪。（已启用拖放）");
  const SourceFolder source_folder(L"拖放来源");
  const fs::path& folder = source_folder.path();
  const fs::path audio = folder / L"音频 轨道 1.m4a", video = folder / L"视频 片段 2.mp4",
                 out = folder / L"输出 目录 3";
  fs::create_directories(out);
  std::ofstream(audio) << "a";
  std::ofstream(video) << "v";
  for (const auto kind : {WineShellSource::Kind::explorer, WineShellSource::Kind::open_dialog}) {
    const WineShellSource source(kind, folder);
    SCOPED_TRACE(source.name());
    const struct {
      fs::path item;
      std::string widget;
      std::string audio, video, outdir;
    } cases[] = {
        {audio, ui_->audio_entry, utf8(audio), "", ""},
        {video, ui_->video_entry, "", utf8(video), ""},
        // Alone on the window, a video file fills the video field and, by its place, the
        // audio field.
        {video, ".", utf8(video), utf8(video), ""},
        {out, ui_->outdir_entry, "", "", utf8(out)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(utf8(c.item.filename()) + " onto " + c.widget);
      clear();
      const std::optional<POINT> from = source.item(c.item.filename());
      ASSERT_TRUE(from) << "the item does not show: " << source.found();
      const POINT to = c.widget == "." ? at(".", 350, 285) : at(c.widget, 40, 8);
      EXPECT_EQ(drag_from(*from, to, interp_.get()), "dragged\n");
      EXPECT_EQ(ui_->audio_var.get(), c.audio);
      EXPECT_EQ(ui_->video_var.get(), c.video);
      EXPECT_EQ(ui_->outdir_var.get(), c.outdir);
    }
  }
  const std::string saved = testing::read_text(program_ / settings_file_name);
  EXPECT_EQ(initial_outdir(parse_settings(saved)), utf8(out)) << saved;
  EXPECT_TRUE(boxes().empty());
}

// While a box is up (the system's own, modal: a failed check's), a drop is refused as a click
// is: Explorer's drag onto a field and a file dropped in the simple message form change nothing
// behind the box, and nothing is remembered.
TEST_F(WindowsDrops, ADropWhileABoxIsUpIsRefusedAndChangesNothing) {
  open_window(TCLTK_LIBRARIES, program_, Boxes::shown);
  ASSERT_TRUE(show_window()) << "the window was not mapped";
  const SourceFolder source_folder(L"框后来源");
  const fs::path& folder = source_folder.path();
  const fs::path audio = folder / L"音频 4.m4a", out = folder / L"输出 5";
  fs::create_directories(out);
  std::ofstream(audio) << "a";
  const WineShellSource explorer(WineShellSource::Kind::explorer, folder);
  const std::optional<POINT> item = explorer.item(audio.filename());
  const std::optional<POINT> folder_item = explorer.item(out.filename());
  ASSERT_TRUE(item && folder_item) << "the items do not show: " << explorer.found();
  const POINT audio_field = at(ui_->audio_entry, 40, 8),
              outdir_field = at(ui_->outdir_entry, 40, 8);
  const HWND watched = accepting_files_at(audio_field);
  ASSERT_TRUE(watched);
  // The video field holds a file, the audio field nothing: the check fails, and its box is up
  // until the drops behind it are over.
  ui_->video_var.set(utf8(audio));
  std::vector<std::string> answers;
  std::thread under_the_box([&] {
    const HWND box = testing::wait_for_window(L"#32770", L"错误", 30);
    if (!box) return;
    answers.push_back(drag_from(*item, audio_field, nullptr));
    answers.push_back(drag_from(*folder_item, outdir_field, nullptr));
    // The simple message form, posted to the window the box belongs to.
    std::wstring list = audio.wstring() + L'\0';
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + (list.size() + 1) * 2);
    auto* block = static_cast<DROPFILES*>(::GlobalLock(memory));
    block->pFiles = sizeof(DROPFILES);
    block->pt = {40, 40};
    block->fWide = TRUE;
    std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(block + 1));
    ::GlobalUnlock(memory);
    ::PostMessageW(watched, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  interp_->check({ui_->merge_btn, "invoke"});
  under_the_box.join();
  ASSERT_EQ(answers, (std::vector<std::string>{"dragged\n", "dragged\n"}));
  EXPECT_EQ(ui_->audio_var.get(), "");
  EXPECT_EQ(ui_->video_var.get(), utf8(audio));
  EXPECT_EQ(ui_->outdir_var.get(), "");
  EXPECT_FALSE(fs::exists(program_ / settings_file_name));
  // Once the box is gone, the same drag lands.
  EXPECT_EQ(drag_from(*item, audio_field, interp_.get()), "dragged\n");
  EXPECT_EQ(ui_->audio_var.get(), utf8(audio));
}

// Whether the window's thread answers a message sent to it within a second.
bool answers_at_once(HWND window) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000,
                               &result) != 0;
}

// Waits up to a minute for the file to exist.
bool wait_for_file(const fs::path& file) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return fs::exists(file);
}

// While a merge runs, the window's thread still answers the calls that reach it: a message sent
// to it comes back at once, and Explorer's drags over it are answered from there that nothing is
// taken, so that Explorer itself never waits for the merge. Nothing lands, and once the merge is
// over the same drag lands.
TEST_F(WindowsDrops, ADragDuringAMergeIsAnsweredAtOnceAndLandsNothing) {
  fs::copy_file(fs::path(TEST_CHILD), program_ / "ffmpeg.exe");
  const SourceFolder source_folder(L"合并中来源");
  const fs::path& folder = source_folder.path();
  // The stand-in tool waits, once started, until the test lets it fail.
  const fs::path audio = folder / L"音频 slow fails.m4a", video = folder / L"视频 7.mp4",
                 out = folder / L"输出 8";
  fs::create_directories(out);
  std::ofstream(audio) << "a";
  std::ofstream(video) << "v";
  const WineShellSource explorer(WineShellSource::Kind::explorer, folder);
  const std::optional<POINT> item = explorer.item(video.filename());
  const std::optional<POINT> folder_item = explorer.item(out.filename());
  ASSERT_TRUE(item && folder_item) << "the items do not show: " << explorer.found();
  const POINT audio_field = at(ui_->audio_entry, 40, 8),
              outdir_field = at(ui_->outdir_entry, 40, 8);
  const HWND watched = accepting_files_at(audio_field);
  ASSERT_TRUE(watched);
  ui_->audio_var.set(utf8(audio));
  ui_->video_var.set(utf8(video));
  ui_->outdir_var.set(utf8(folder));
  bool started = false, window_answered = false, explorer_answered = false;
  std::vector<std::string> answers;
  std::thread during_the_merge([&] {
    started = wait_for_file(fs::path(audio.wstring() + L".started"));
    if (started) {
      window_answered = answers_at_once(watched);
      answers.push_back(drag_from(*item, audio_field, nullptr));
      answers.push_back(drag_from(*folder_item, outdir_field, nullptr));
      explorer_answered = answers_at_once(explorer.window());
    }
    std::ofstream(fs::path(audio.wstring() + L".go")) << "go";
  });
  interp_->check({ui_->merge_btn, "invoke"});
  during_the_merge.join();
  ASSERT_TRUE(started) << "the stand-in tool did not start";
  EXPECT_TRUE(window_answered) << "the window did not answer during the merge";
  EXPECT_TRUE(explorer_answered) << "Explorer hung on its drag over the window";
  EXPECT_EQ(answers, (std::vector<std::string>{"dragged\n", "dragged\n"}));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "合并失败");
  EXPECT_EQ(ui_->audio_var.get(), utf8(audio));
  EXPECT_EQ(ui_->video_var.get(), utf8(video));
  EXPECT_EQ(ui_->outdir_var.get(), utf8(folder));
  EXPECT_FALSE(fs::exists(program_ / settings_file_name));
  // Once the merge is over, the same drag lands.
  EXPECT_EQ(drag_from(*item, audio_field, interp_.get()), "dragged\n");
  EXPECT_EQ(ui_->audio_var.get(), utf8(video));
}

// A data object made for the test, whose file list is given as it is, in the medium it names.
class MadeDataObject final : public IDataObject {
 public:
  MadeDataObject(std::string block, DWORD tymed) : block_(std::move(block)), tymed_(tymed) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = id == IID_IUnknown || id == IID_IDataObject ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    *medium = {};
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block_.size());
    if (!memory) return E_OUTOFMEMORY;
    if (void* to = ::GlobalLock(memory)) {
      std::copy(block_.begin(), block_.end(), static_cast<char*>(to));
      ::GlobalUnlock(memory);
    }
    if (tymed_ == TYMED_ISTREAM) {
      ::CreateStreamOnHGlobal(memory, TRUE, &medium->pstm);
    } else {
      medium->hGlobal = memory;
    }
    medium->tymed = tymed_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  std::string block_;
  DWORD tymed_;
};

// A drag source that drops at once, where the pointer is.
class DropAtOnce final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = id == IID_IUnknown || id == IID_IDropSource ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override { return DRAGDROP_S_DROP; }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// A DROPFILES block: the header, then the names as they are given (UTF-16).
std::string drop_files(DWORD offset, const std::wstring& names) {
  DROPFILES header{};
  header.pFiles = offset;
  header.fWide = TRUE;
  std::string block(reinterpret_cast<const char*>(&header), sizeof header);
  block.resize(std::max<std::size_t>(block.size(), std::min<DWORD>(offset, 64)), '\0');
  block.append(reinterpret_cast<const char*>(names.data()), names.size() * sizeof(wchar_t));
  return block;
}

// Lists made to be read past their end, in OLE drops and in the simple message form, are not
// read: nothing is taken, and the window stays up and takes the next whole list.
TEST_F(WindowsDrops, AFileListThatIsNotWholeIsNotRead) {
  const std::wstring name = (dir_ / L"音频 9.m4a").wstring();
  std::ofstream(fs::path(name)) << "a";
  const std::wstring whole = name + L'\0' + L'\0';
  const struct {
    const char* what;
    std::string block;
    DWORD tymed;
    bool taken;
  } cases[] = {
      {"a whole list", drop_files(sizeof(DROPFILES), whole), TYMED_HGLOBAL, true},
      {"no second NUL", drop_files(sizeof(DROPFILES), name + L'\0'), TYMED_HGLOBAL, false},
      {"unterminated", drop_files(sizeof(DROPFILES), name), TYMED_HGLOBAL, false},
      {"cut inside its header", drop_files(sizeof(DROPFILES), whole).substr(0, 12), TYMED_HGLOBAL,
       false},
      {"names beyond the block", drop_files(0x7fffff00, whole), TYMED_HGLOBAL, false},
      {"a stream, not global memory", drop_files(sizeof(DROPFILES), whole), TYMED_ISTREAM, false},
      {"a whole list again", drop_files(sizeof(DROPFILES), whole), TYMED_HGLOBAL, true},
  };
  const POINT field = at(ui_->audio_entry, 40, 8);
  DropAtOnce source;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    MadeDataObject data(c.block, c.tymed);
    ::SetCursorPos(field.x, field.y);
    DWORD effect = DROPEFFECT_NONE;
    EXPECT_EQ(::DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, c.taken ? DROPEFFECT_COPY : DROPEFFECT_NONE);
    EXPECT_EQ(ui_->audio_var.get(), c.taken ? utf8(fs::path(name)) : "");
  }
  // The simple message form, posted by another program with the same blocks.
  const HWND watched = accepting_files_at(field);
  ASSERT_TRUE(watched);
  for (const auto& c : cases) {
    if (c.tymed != TYMED_HGLOBAL) continue;
    SCOPED_TRACE(std::string(c.what) + ", posted");
    clear();
    std::string block = c.block;
    // The point in the window's client area: the audio field.
    POINT client = field;
    ::ScreenToClient(watched, &client);
    if (block.size() >= sizeof(DROPFILES)) {
      auto* header = reinterpret_cast<DROPFILES*>(block.data());
      header->pt = client;
    }
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::copy(block.begin(), block.end(), static_cast<char*>(::GlobalLock(memory)));
    ::GlobalUnlock(memory);
    ASSERT_TRUE(::PostMessageW(watched, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0));
    for (int i = 0; i < 20; ++i) interp_->check({"update"});
    EXPECT_EQ(ui_->audio_var.get(), c.taken ? utf8(fs::path(name)) : "");
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(WindowsDrops, FilesFromAnotherProgramReachTheirFieldsWithChineseNamesIntact) {
  ASSERT_EQ(ui_->status_var.get(), "就绪。（已启用拖放）");
  const fs::path media = dir_ / L"媒体 文件";
  const fs::path folder = dir_ / L"输出 目录";
  fs::create_directories(media);
  fs::create_directories(folder);
  const fs::path audio = media / L"音频 轨道.m4a", video = media / L"视频 (1).mp4";
  std::ofstream(audio) << "a";
  std::ofstream(video) << "v";

  // Onto the audio field: it takes the first item, whatever it is.
  drag_to({video, audio}, ui_->audio_entry, 40, 8);
  EXPECT_EQ(ui_->audio_var.get(), utf8(video));
  EXPECT_EQ(ui_->video_var.get(), "");

  // Onto the empty space below the status line: sorted by kind.
  clear();
  drag_to({video, audio}, ".", 350, 285);
  EXPECT_EQ(ui_->audio_var.get(), utf8(audio));
  EXPECT_EQ(ui_->video_var.get(), utf8(video));

  // Names with apostrophes and braces, which Windows allows (it forbids double quotes).
  clear();
  const fs::path odd_audio = media / L"Don't {1}.m4a", odd_video = media / L"It's x{y}}.mp4";
  std::ofstream(odd_audio) << "a";
  std::ofstream(odd_video) << "v";
  drag_to({odd_video, odd_audio}, ".", 350, 285);
  EXPECT_EQ(ui_->audio_var.get(), utf8(odd_audio));
  EXPECT_EQ(ui_->video_var.get(), utf8(odd_video));

  // A folder onto the output field: it is taken and remembered.
  clear();
  drag_to({audio, folder}, ui_->outdir_entry, 40, 8);
  EXPECT_EQ(ui_->outdir_var.get(), utf8(folder));
  const std::string saved = testing::read_text(program_ / settings_file_name);
  EXPECT_EQ(initial_outdir(parse_settings(saved)), utf8(folder)) << saved;
  EXPECT_TRUE(boxes().empty());
}

// The release as a user unpacks it (scripts/test/windows.sh unpacks the zip into a folder whose
// path holds Chinese and spaces, and keeps the two programs alone in a folder of their own): the
// program folder is that folder, and PATH holds no FFmpeg, so every merge runs the ffmpeg.exe that
// the release carries, found beside the program.
class WindowsFfmpeg : public WindowsReal {
 protected:
  void SetUp() override {
    WindowsReal::SetUp();
    if (HasFatalFailure()) return;
    const std::string release = env(L"VANTREL_RELEASE_DIR");
    const std::string media = env(L"VANTREL_TEST_MEDIA");
    ASSERT_FALSE(release.empty() || media.empty()) << "run through scripts/test/windows.sh";
    release_ = wide_path(release);
    media_ = wide_path(media);
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    path_.emplace("PATH", utf8(fs::path(system)));
    open_window(utf8(release_ / "lib"), release_);
    if (HasFatalFailure()) return;

    inputs_ = dir_ / L"媒体 文件夹";
    out_ = dir_ / L"输出 目录";
    fs::create_directories(inputs_);
    fs::create_directories(out_);
  }
  void TearDown() override {
    path_.reset();
    WindowsReal::TearDown();
  }
  fs::path input(const wchar_t* name, const char* from) {
    fs::copy_file(media_ / from, inputs_ / name, fs::copy_options::overwrite_existing);
    return inputs_ / name;
  }
  void merge(const fs::path& audio, const fs::path& video) {
    ui_->audio_var.set(utf8(audio));
    ui_->video_var.set(utf8(video));
    ui_->outdir_var.set(utf8(out_));
    interp_->check({ui_->merge_btn, "invoke"});
  }
  /// The packet checksums of the output of a merge whose box said it succeeded.
  std::map<std::string, std::string> merged_hashes(const Box& shown) {
    EXPECT_EQ(shown.title, "完成") << shown.message;
    if (shown.title != "完成") return {};
    const std::string output = shown.message.substr(std::string("合并成功：\n").size());
    EXPECT_EQ(output.rfind(utf8(out_) + "\\", 0), 0u) << output;
    return stream_hashes(wide_path(output));
  }
  /// The output of a merge whose box said it succeeded, its streams checked against the inputs'.
  void expect_packet_exact(const Box& shown, const fs::path& audio, const fs::path& video,
                           testing::Packets video_packets = testing::Packets::as_input) {
    const auto merged = merged_hashes(shown);
    const auto in_audio = stream_hashes(audio);
    ASSERT_EQ(merged.size(), 2u);
    ASSERT_EQ(in_audio.count("a"), 1u);
    EXPECT_EQ(merged.at("a"), in_audio.at("a"));
    if (video_packets == testing::Packets::rewritten) return;
    const auto in_video = stream_hashes(video);
    ASSERT_EQ(in_video.count("v"), 1u);
    EXPECT_EQ(merged.at("v"), in_video.at("v"));
  }
  fs::path release_, media_, inputs_, out_;
  std::optional<testing::ScopedEnv> path_;
};

// The program itself starts from a folder that holds nothing else but ffmpeg.exe, with Tcl/Tk
// and their script library inside it, and shows its window.
TEST_F(WindowsFfmpeg, TheUnpackedProgramStartsWithItsWindow) {
  const auto started = start_detached({.args = {utf8(release_ / "vantrel_gui.exe")}});
  ASSERT_TRUE(started) << describe(started.error().error);
  EXPECT_TRUE(testing::program_window_shows_and_closes());
}

// An older version's files beside the program, with the names the toolkit looks for, are not
// used in place of what the program carries: it starts and shows its window all the same.
TEST_F(WindowsFfmpeg, FilesAnOlderVersionLeftBesideTheProgramAreNotUsed) {
  const fs::path folder = dir_ / L"旧版 残留";
  for (const wchar_t* sub : {L"lib\\tcl8.6\\encoding", L"lib\\tk8.6\\ttk"})
    fs::create_directories(folder / sub);
  fs::copy_file(release_ / "vantrel_gui.exe", folder / "vantrel_gui.exe");
  const std::string stray = "error {a stray script of an older version was used}\n";
  for (const wchar_t* script : {L"init.tcl", L"lib\\tcl8.6\\init.tcl", L"lib\\tk8.6\\tk.tcl",
                                L"lib\\tk8.6\\ttk\\ttk.tcl", L"lib\\tcl8.6\\encoding\\cp936.enc"})
    std::ofstream(folder / script, std::ios::binary) << stray;
  // zlib1.dll an older version left is a real zlib, which Wine's own user32.dll takes from the
  // program's folder too: only the toolkit's DLLs are made unusable here.
  for (const wchar_t* dll : {L"tcl86t.dll", L"tk86t.dll", L"tcl86.dll", L"tk86.dll"})
    std::ofstream(folder / dll, std::ios::binary) << "MZ not a library";
  const auto started = start_detached({.args = {utf8(folder / "vantrel_gui.exe")}});
  ASSERT_TRUE(started) << describe(started.error().error);
  EXPECT_TRUE(testing::program_window_shows_and_closes());
}

TEST_F(WindowsFfmpeg, TheReleaseCarriesAnLgplFfmpegThatTheLookupFinds) {
  EXPECT_EQ(which_ffmpeg(utf8(release_)).path, utf8(release_ / "ffmpeg.exe"));
  const auto licence =
      run_captured({.args = {utf8(release_ / "ffmpeg.exe"), "-hide_banner", "-L"}});
  ASSERT_TRUE(licence);
  EXPECT_NE(licence->out.find("GNU Lesser General Public"), std::string::npos) << licence->out;
  EXPECT_EQ(licence->out.find("GNU General Public License as published"), std::string::npos);
  const auto run = run_captured({.args = {utf8(release_ / "ffmpeg.exe"), "-version"}});
  ASSERT_TRUE(run);
  const Finished& version = *run;
  // Debian 13's FFmpeg, which copies WAV and FLAC audio into MP4.
  EXPECT_EQ(version.out.rfind("ffmpeg version 7.1", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("--disable-autodetect"), std::string::npos) << version.out;
  // Compressed Matroska tracks and MP4 headers need them.
  EXPECT_NE(version.out.find("--enable-zlib"), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("--enable-bzlib"), std::string::npos) << version.out;
  EXPECT_EQ(version.out.find("--enable-gpl"), std::string::npos) << version.out;
  EXPECT_EQ(version.out.find("--enable-nonfree"), std::string::npos) << version.out;
}

// The same pairs as the Linux tests, from FFmpeg and from other tools: each verdict of the bundled
// tool agrees with Debian 13's FFmpeg on the same files, every success holds exactly the packets
// that Debian 13's FFmpeg writes (and, where the muxer keeps them as they are, the inputs'
// packets), and every refusal shows the report that Debian 13's FFmpeg gives.
// Each pair gets Debian 13's verdict: the same refusal, or the same packets and, but where noted,
// the same bytes.
TEST_F(WindowsFfmpeg, DownloadLikePairsGetDebiansVerdict) {
  for (const testing::DownloadPair& pair : testing::download_pairs) {
    SCOPED_TRACE(pair.what);
    interp_->set_var("::boxes", "");
    const fs::path audio = media_ / pair.audio, video = media_ / pair.video;
    const Reference debian = reference_merge(audio, video);
    merge(audio, video);
    ASSERT_EQ(boxes().size(), 1u);
    const Box shown = boxes()[0];
    if (!debian.merged) {
      EXPECT_EQ(shown.title, "合并失败") << shown.message;
      EXPECT_EQ(testing::comparable_report(shown.message, utf8(out_)),
                testing::comparable_report(debian.report, debian.folder));
      continue;
    }
    if (pair.video_packets != testing::Packets::chosen)
      expect_packet_exact(shown, audio, video, pair.video_packets);
    EXPECT_EQ(merged_hashes(shown), debian.hashes);
    if (pair.same_bytes) {
      const std::string output = shown.message.substr(std::string("合并成功：\n").size());
      EXPECT_EQ(sha256_of(wide_path(output)), debian.sha256);
    }
  }
}

// WAV and FLAC audio, which FFmpeg 7 copies into MP4 (as ipcm and fLaC tracks), merge with the
// bundled tool under every code page, holding exactly the packets Debian 13's FFmpeg writes.
TEST_F(WindowsFfmpeg, WavAndFlacAudioMerge) {
  const fs::path video = input(L"视频 片段.mp4", "video.mp4");
  for (const char* name : {"audio.wav", "audio.flac"}) {
    SCOPED_TRACE(name);
    interp_->set_var("::boxes", "");
    const fs::path audio = input(name[6] == 'w' ? L"音频 声音.wav" : L"音频 声音.flac", name);
    merge(audio, video);
    ASSERT_EQ(boxes().size(), 1u);
    expect_packet_exact(boxes()[0], audio, video);
    EXPECT_EQ(merged_hashes(boxes()[0]), reference_merge(audio, video).hashes);
  }
}

// Files dragged from another program and merged with the button, as a user does it.
TEST_F(WindowsFfmpeg, ADroppedPairMergesBitExact) {
  ASSERT_TRUE(show_window()) << "the window was not mapped";
  ASSERT_EQ(ui_->status_var.get(), "就绪。（已启用拖放）");
  const fs::path audio = input(L"音频 轨道 (1).m4a", "audio.m4a");
  const fs::path video = input(L"视频 片段's.mp4", "video.mp4");
  const int x = std::stoi(interp_->check({"winfo", "rootx", "."})) + 350;
  const int y = std::stoi(interp_->check({"winfo", "rooty", "."})) + 285;
  EXPECT_EQ(ask_linux_side({"drag " + std::to_string(x) + " " + std::to_string(y), unix_path(video),
                            unix_path(audio)},
                           interp_.get()),
            "dragged\n");
  ASSERT_EQ(ui_->audio_var.get(), utf8(audio));
  ASSERT_EQ(ui_->video_var.get(), utf8(video));
  ui_->outdir_var.set(utf8(out_));
  interp_->check({ui_->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  expect_packet_exact(boxes()[0], audio, video);
}

TEST_F(WindowsFfmpeg, ATypedPairMergesBitExact) {
  const fs::path audio = input(L"音频 轨道.m4a", "audio.m4a");
  const fs::path video = input(L"视频 片段 1.mp4", "video.mp4");
  merge(audio, video);
  ASSERT_EQ(boxes().size(), 1u);
  expect_packet_exact(boxes()[0], audio, video);
  EXPECT_EQ(ui_->status_var.get(),
            "成功：" + boxes()[0].message.substr(std::string("合并成功：\n").size()));
  EXPECT_EQ(ui_->audio_var.get(), "");
}

// FFmpeg writes its messages, file names included, in UTF-8 whatever the code page; the report
// must show the Chinese names as they are under every code page.
TEST_F(WindowsFfmpeg, AFailingRunReportsChineseNamesIntact) {
  const fs::path broken = inputs_ / L"坏的.m4a";
  std::ofstream(broken) << "not media";
  merge(broken, input(L"视频.mp4", "video.mp4"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "合并失败") << boxes()[0].message;
  // FFmpeg names the file and says what is wrong with it (5.1 on one line, 7.1 on two).
  EXPECT_NE(boxes()[0].message.find(utf8(broken)), std::string::npos) << boxes()[0].message;
  EXPECT_NE(boxes()[0].message.find("Invalid data found when processing input"), std::string::npos)
      << boxes()[0].message;
  EXPECT_EQ(ui_->status_var.get(), "失败。");
}

}  // namespace
}  // namespace vantrel
