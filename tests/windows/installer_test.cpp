// The installed program, checked inside the Wine prefix the installer ran in (scripts/
// test-installer.sh runs these after a silent install, and the last one after the uninstall):
// the uninstall entry, the shortcuts, and the installed program choosing a folder and merging.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/app.hpp"
#include "merge/merge.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "support/scratch.hpp"
#include "support/windows_paths.hpp"
#include "support/windows_window.hpp"
#include "tk/tk.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

using testing::utf8;

// Relative to HKEY_CURRENT_USER, as each reader here opens it. The uninstall test passes when this
// key is absent, so a wrong path would satisfy it; only the tests before the uninstall prove the
// path right.
const wchar_t* const uninstall_key =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel";
const wchar_t* const shortcut_name = L"Vantrel 音视频合并.lnk";

// Gives an empty path when the shell can't resolve the folder. Paths built on it then become
// relative, such as Programs\Vantrel, and the checks on them fail.
fs::path known_folder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  if (::SHGetKnownFolderPath(id, 0, nullptr, &path) != S_OK) return {};
  // The path copies the shell's buffer, so the buffer can be freed before returning.
  fs::path out(path);
  ::CoTaskMemFree(path);
  return out;
}

fs::path install_dir() {
  return known_folder(FOLDERID_LocalAppData) / L"Programs" / L"Vantrel";
}

// Gives nullopt when the key or value is missing, is not a REG_SZ, or doesn't fit the buffer. The
// size passed in is in bytes, not characters, hence sizeof.
std::optional<std::wstring> reg_string(const wchar_t* name) {
  wchar_t value[4096];
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, uninstall_key, name, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

// The file a shortcut starts, as the shell reads it.
fs::path shortcut_target(const fs::path& link) {
  // COM must already be initialised on this thread, which the fixture's SetUp does. Any failure on
  // the way leads to an empty path.
  IShellLinkW* shell_link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link))))
    return {};
  fs::path target;
  IPersistFile* file = nullptr;
  // The same COM object loads the .lnk through IPersistFile and answers through IShellLinkW. Each
  // interface holds its own reference, so each is released.
  if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t path[MAX_PATH] = L"";
    if (SUCCEEDED(file->Load(link.wstring().c_str(), STGM_READ)) &&
        SUCCEEDED(shell_link->GetPath(path, MAX_PATH, nullptr, 0)))
      target = path;
    file->Release();
  }
  shell_link->Release();
  return target;
}

// Keeps COM initialised around each test body, because shortcut_target creates a shell object.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { ::CoUninitialize(); }
};

TEST_F(Installed, TheUninstallEntryDescribesTheInstall) {
  const std::wstring dir = install_dir().wstring();
  // An absent value is nullopt, which never equals a string, so these comparisons also fail when
  // the value is missing.
  EXPECT_EQ(reg_string(L"DisplayName"), L"Vantrel 音视频合并");
  EXPECT_EQ(utf8(reg_string(L"DisplayVersion").value_or(L"")), VANTREL_VERSION);
  EXPECT_FALSE(reg_string(L"Publisher").value_or(L"").empty());
  EXPECT_EQ(reg_string(L"DisplayIcon"), dir + L"\\vantrel_gui.exe,0");
  EXPECT_EQ(reg_string(L"InstallLocation"), dir);
  // The quotes keep the command whole when the profile path contains spaces.
  EXPECT_EQ(reg_string(L"UninstallString"), L"\"" + dir + L"\\uninstall.exe\"");
  EXPECT_EQ(reg_string(L"QuietUninstallString"), L"\"" + dir + L"\\uninstall.exe\" /S");
  DWORD size_kb = 0, bytes = sizeof size_kb;
  ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, uninstall_key, L"EstimatedSize", RRF_RT_REG_DWORD,
                           nullptr, &size_kb, &bytes),
            ERROR_SUCCESS);
  // EstimatedSize is in kilobytes and may differ by 5% from the files found. With 104857600 bytes
  // installed, the expected value is 102400, give or take 5120.
  std::uintmax_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(install_dir()))
    if (e.is_regular_file()) total += e.file_size();
  EXPECT_NEAR(static_cast<double>(size_kb), static_cast<double>(total) / 1024, total / 1024 * 0.05);
}

TEST_F(Installed, TheShortcutsStartTheInstalledProgram) {
  const fs::path program = install_dir() / L"vantrel_gui.exe";
  for (const fs::path& folder : {known_folder(FOLDERID_Programs), known_folder(FOLDERID_Desktop)}) {
    const fs::path link = folder / shortcut_name;
    ASSERT_TRUE(fs::exists(link)) << utf8(link);
    // Compares the files themselves, not the spelling of their paths, so a difference in letter
    // case doesn't matter.
    EXPECT_TRUE(fs::equivalent(shortcut_target(link), program)) << utf8(shortcut_target(link));
  }
  // Started as the shortcut starts it, the program shows its window.
  const fs::path target = shortcut_target(known_folder(FOLDERID_Programs) / shortcut_name);
  const auto started = start_detached({.args = {utf8(target)}});
  ASSERT_TRUE(started) << describe(started.error().error);
  EXPECT_TRUE(testing::program_window_shows_and_closes());
}

// The installed program, from the folder its shortcut names, with its own script libraries and
// its own ffmpeg.exe (PATH holds none): a folder chosen with the picker is written to the
// settings file beside it, and a merge succeeds.
TEST_F(Installed, TheInstalledProgramRemembersAFolderAndMerges) {
  const fs::path folder =
      shortcut_target(known_folder(FOLDERID_Programs) / shortcut_name).parent_path();
  ASSERT_FALSE(folder.empty());
  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  const testing::ScopedEnv path("PATH", utf8(fs::path(system)));
  wchar_t media_dir[MAX_PATH] = L"";
  ASSERT_GT(::GetEnvironmentVariableW(L"VANTREL_TEST_MEDIA", media_dir, MAX_PATH), 0u);
  const fs::path media = media_dir;
  const fs::path out = known_folder(FOLDERID_Documents) / L"合并 输出";
  // Outputs of an earlier run would upset the count of exactly one at the end.
  fs::remove_all(out);
  fs::create_directories(out);
  auto created = tk::Interp::create({.library_folder = utf8(folder / "lib"), .app_name = ""});
  ASSERT_TRUE(created) << created.error();
  tk::Interp* const interp = created->get();
  ASSERT_TRUE(
      interp->eval("proc tk_messageBox {args} { lappend ::boxes [dict get $args -title] "
                   "[dict get $args -message]; return ok }\n"
                   "proc tk_chooseDirectory {args} { return $::answer }"));
  interp->set_var("::answer", utf8(out));
  {
    // The inner scope destroys the App before the interpreter it refers to.
    App app(*interp, utf8(folder));
    interp->check({Widgets().outdir_browse, "invoke"});
    EXPECT_TRUE(fs::exists(folder / settings_file_name));
    interp->set_var(app.widgets().audio_var, utf8(media / "audio.m4a"));
    interp->set_var(app.widgets().video_var, utf8(media / "video.mp4"));
    interp->check({app.widgets().merge_btn, "invoke"});
    const std::string boxes = interp->get_var("::boxes");
    EXPECT_EQ(interp->check({"lindex", boxes, "0"}), "完成") << boxes;
  }
  std::size_t outputs = 0;
  // The comparison adds 1 for a file with content and 0 for an empty one.
  for (const auto& e : fs::directory_iterator(out)) outputs += e.file_size() > 0;
  EXPECT_EQ(outputs, 1u);
}

// Needs the uninstall to have run, and the merge test before it, since that one writes the
// settings file expected here.
TEST_F(Installed, AfterTheUninstallOnlyTheSettingsFileIsLeft) {
  EXPECT_FALSE(reg_string(L"DisplayName"));
  HKEY key = nullptr;
  // A key left behind without values would pass the DisplayName check above, so the key itself
  // must fail to open.
  EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, uninstall_key, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(known_folder(FOLDERID_Programs) / shortcut_name));
  EXPECT_FALSE(fs::exists(known_folder(FOLDERID_Desktop) / shortcut_name));
  std::vector<std::string> left;
  // The walk also lists folders, so even an empty lib folder left behind fails the comparison.
  for (const auto& e : fs::recursive_directory_iterator(install_dir()))
    left.push_back(utf8(e.path().lexically_relative(install_dir())));
  EXPECT_EQ(left, std::vector<std::string>{std::string(settings_file_name)});
}

}  // namespace
}  // namespace vantrel
