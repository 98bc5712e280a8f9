// Wine's own shell as a real drag source: Explorer showing a folder, and Notepad's Open dialog,
// whose lists of files start OLE drags (DoDragDrop) as Explorer's do on Windows. The windows are
// other programs'; the items of their lists are read through the list's messages, with the texts
// and rectangles in the other program's memory.
#pragma once

#include <windows.h>
// commctrl.h needs the types of windows.h.
#include <commctrl.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace vantrel::testing {

/// The first visible top-level window of that class and title ("" for any title) that appears
/// within `seconds`; null when none does.
inline HWND wait_for_window(const wchar_t* window_class, const std::wstring& title, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    const HWND found = ::FindWindowW(window_class, title.empty() ? nullptr : title.c_str());
    if (found && ::IsWindowVisible(found)) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

/// The first window of that class inside `parent`, at any depth; null when none is.
inline HWND find_inside(HWND parent, const wchar_t* window_class) {
  struct Search {
    const wchar_t* wanted;
    HWND found = nullptr;
  } search{window_class};
  ::EnumChildWindows(
      parent,
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        ::GetClassNameW(w, name, 64);
        if (std::wstring(name) != s->wanted) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

/// The middle of the name of the item `label` of another program's list (SysListView32), on the
/// screen, once the list shows it (within `seconds`); none when it does not.
inline std::optional<POINT> list_item_point(HWND list, const std::wstring& label,
                                            int seconds = 20) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(list, &pid);
  const HANDLE process =
      ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return std::nullopt;
  // One page of the other program's: the item's fields, then the text it writes back.
  char* const remote = static_cast<char*>(
      ::VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  std::optional<POINT> point;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (remote && !point && std::chrono::steady_clock::now() < until) {
    const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count && !point; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.pszText = reinterpret_cast<wchar_t*>(remote + 1024);
      item.cchTextMax = 1024;
      wchar_t text[1024] = {};
      if (!::WriteProcessMemory(process, remote, &item, sizeof item, nullptr)) break;
      ::SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote));
      if (!::ReadProcessMemory(process, remote + 1024, text, sizeof text - sizeof(wchar_t),
                               nullptr) ||
          label != text)
        continue;
      RECT box{};
      box.left = LVIR_LABEL;
      ::WriteProcessMemory(process, remote, &box, sizeof box, nullptr);
      if (!::SendMessageW(list, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(remote)) ||
          !::ReadProcessMemory(process, remote, &box, sizeof box, nullptr))
        continue;
      POINT middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
      ::ClientToScreen(list, &middle);
      point = middle;
    }
    if (!point) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (remote) ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  ::CloseHandle(process);
  return point;
}

}  // namespace vantrel::testing
