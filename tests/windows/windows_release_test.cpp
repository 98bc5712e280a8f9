// What the built program carries for Windows, read back from vantrel_gui.exe itself: its
// version, its icon and its manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.hpp"

namespace vantrel {
namespace {

// Checks the built executable by reading its resources, without running it. The version test loads
// the whole version block into a buffer and looks up strings and the fixed numbers inside it; the
// icon and manifest tests share a fixture that maps the file for the length of one test and copies
// out one resource at a time. The last test looks at the running test process itself instead.
std::wstring gui_exe() {
  const std::u16string w = utf8_to_utf16(VANTREL_GUI_EXE);
  return std::wstring(w.begin(), w.end());
}

std::string version_string(const std::vector<char>& info, const wchar_t* name) {
  const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ||
      length == 0)
    return "<none>";
  // For strings the length counts the closing NUL, so "1.2.3" is reported as 6 and 5 characters
  // are kept.
  return utf16_to_utf8(std::u16string(value, value + length - 1));
}

TEST(Release, TheProgramCarriesItsVersionFromTheOneNumber) {
  const DWORD size = ::GetFileVersionInfoSizeW(gui_exe().c_str(), nullptr);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(gui_exe().c_str(), 0, size, info.data()));
  EXPECT_EQ(version_string(info, L"ProductName"), "Vantrel");
  EXPECT_EQ(version_string(info, L"FileDescription"), "Vantrel - 音视频合并");
  EXPECT_EQ(version_string(info, L"ProductVersion"), VANTREL_VERSION);
  EXPECT_EQ(version_string(info, L"FileVersion"), VANTREL_VERSION);
  EXPECT_EQ(version_string(info, L"OriginalFilename"), "vantrel_gui.exe");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD packs two 16-bit parts, high word first: 0x00010002 and 0x00030000 give "1.2.3".
  // The fourth part, the low word of the second DWORD, is not compared.
  const std::string numbers = std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwProductVersionLS));
  EXPECT_EQ(numbers, VANTREL_VERSION);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mapped as data: no code of the program runs and its DLLs are not loaded, yet the resource
    // functions accept the handle.
    module_ = ::LoadLibraryExW(gui_exe().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << ::GetLastError();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp has failed, so the handle can be null here.
    if (module_) ::FreeLibrary(module_);
  }
  // Returns a copy of the raw bytes, NULs included, which stays valid after the module is freed; a
  // missing resource gives an empty string. FindResourceW takes the name before the type, the
  // reverse of this signature.
  std::string resource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = ::FindResourceW(module_, name, type);
    if (!found) return "";
    HGLOBAL loaded = ::LoadResource(module_, found);
    const char* data = static_cast<const char*>(::LockResource(loaded));
    return std::string(data, ::SizeofResource(module_, found));
  }
  HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, TheIconHoldsEverySizeFrom16To256) {
  // RT_GROUP_ICON (14), as a wide resource type.
  const std::string group = resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), 6u) << "no icon";
  // GRPICONDIR: reserved, type 1 (icon), then the count; each entry begins with width, height
  // (0 for 256).
  const auto word = [&](std::size_t at) {
    // Little-endian: bytes 07 00 read as 7. Without the casts to unsigned char, a byte of 0x80 or
    // above would be sign-extended and spoil the result.
    return static_cast<unsigned>(static_cast<unsigned char>(group[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(group[at + 1])) << 8;
  };
  EXPECT_EQ(word(2), 1u);
  const unsigned count = word(4);
  std::vector<unsigned> widths;
  for (unsigned i = 0; i < count; ++i) {
    // Entries are 14 bytes each after a 6-byte header, so the third width is at 6 + 2 * 14 = 34.
    const unsigned w = static_cast<unsigned char>(group[6 + i * 14]);
    widths.push_back(w == 0 ? 256 : w);
  }
  // Sorting makes the order in the icon irrelevant, but a repeated or additional size still fails
  // the comparison.
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, (std::vector<unsigned>{16, 24, 32, 48, 64, 128, 256}));
}

TEST_F(ProgramResources, TheManifestAsksForThemedControlsAndDpiAwarenessAndKeepsTheCodePage) {
  // RT_MANIFEST (24).
  const std::string manifest = resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty()) << "no manifest";
  // A plain text search: the attributes must stand in this order with this spacing.
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);  // 10
  EXPECT_NE(manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos);  // 7
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

TEST(Release, TheTestsRunDpiAwareWithTheProgramsManifestAndTheAnsiCodePage) {
  EXPECT_TRUE(::IsProcessDPIAware());
  // 65001 is UTF-8, which GetACP would report if a manifest had made it the process's code page.
  EXPECT_NE(::GetACP(), 65001u);
}

}  // namespace
}  // namespace vantrel
