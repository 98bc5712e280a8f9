#include <windows.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/path_rules.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {
namespace fs = std::filesystem;

fs::path to_path(std::string_view utf8) {
  return fs::path(widen(utf8));
}

std::string native_text(std::string_view utf8) {
  return std::string(utf8);
}

std::string from_native_text(std::string_view bytes) {
  return std::string(bytes);
}

std::string env_search_path() {
  // The variable's name is matched without regard to case by the system itself.
  const DWORD n = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(L"PATH", value.data(), n);
  value.resize(got);
  return narrow(value);
}

std::string current_directory() {
  std::error_code ec;
  const fs::path p = fs::current_path(ec);
  return ec ? std::string() : narrow(p.wstring());
}

std::string program_folder(const char*) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return current_directory();
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);
  }
  return parent_folder(normalise_absolute(narrow(name), current_directory(), Os::windows),
                       Os::windows);
}

namespace {

// The attributes of what a path names, following links. The C runtime's stat() fails for a drive
// letter with its colon alone ("C:", the current directory of that drive), so the system is asked
// directly, after the path has been made full by the system's own rules.
std::optional<DWORD> attributes(std::string_view path) {
  if (path.empty()) return std::nullopt;
  const std::wstring wide = widen(path);
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0) return std::nullopt;
  full.resize(n);
  HANDLE h = ::CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD a = ::GetFileAttributesW(full.c_str());  // for files that cannot be opened
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
    return a;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return info.dwFileAttributes;
}

}  // namespace

bool is_regular_file(std::string_view path) {
  const auto a = attributes(path);
  return a && !(*a & FILE_ATTRIBUTE_DIRECTORY) && !(*a & FILE_ATTRIBUTE_DEVICE);
}

bool is_directory(std::string_view path) {
  const auto a = attributes(path);
  return a && (*a & FILE_ATTRIBUTE_DIRECTORY);
}

bool path_exists(std::string_view path) {
  return attributes(path).has_value();
}

std::optional<std::uintmax_t> file_size(std::string_view path, SystemError& error) {
  // Opened rather than queried by name, so that a link is followed to the file it names.
  HANDLE h =
      ::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = windows_error(::GetLastError());
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  const bool ok = ::GetFileSizeEx(h, &size);
  if (!ok) error = windows_error(::GetLastError());
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return static_cast<std::uintmax_t>(size.QuadPart);
}

std::optional<std::string> read_file(std::string_view path) {
  std::ifstream in(to_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return content;
}

bool write_file_replacing(std::string_view path, std::string_view content) {
  static std::atomic<unsigned> counter{0};
  const std::wstring target = widen(path);
  const std::wstring temp = target + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++);
  HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
    ok = ::WriteFile(h, content.data() + done, chunk, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  ok = ok && ::FlushFileBuffers(h);
  ok = ::CloseHandle(h) && ok;
  ok = ok && ::MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

bool locale_encoding_is_unset_or_ascii() {
  return false;
}

std::string system_encoding_name() {
  return "cp" + std::to_string(::GetACP());
}

namespace {

// The offset of the first byte that does not begin a valid character of the ANSI code page. The
// system tells only that a text is invalid, not where, so each character is decoded on its own:
// slow, but only done for a text that has already failed.
std::size_t first_invalid_ansi(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t length = 0;
    for (std::size_t n = 1; n <= 4 && at + n <= bytes.size() && length == 0; ++n) {
      if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data() + at,
                                static_cast<int>(n), nullptr, 0) > 0)
        length = n;
    }
    if (length == 0) return at;
    at += length;
  }
  return bytes.size();
}

}  // namespace

std::optional<std::string> decode_system_text(std::string bytes, DecodeError& error) {
  // Programs built with a POSIX runtime, FFmpeg among them, print UTF-8 whatever the code page:
  // output that is valid UTF-8 is read as such. Text in a Chinese or other double-byte code page
  // is almost never valid UTF-8, so it still falls to the code page below.
  if (!first_invalid_utf8(bytes)) return bytes;
  const int n = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) {
    error = {.encoding = system_encoding_name(),
             .offset = first_invalid_ansi(bytes),
             .unsupported = std::nullopt};
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        wide.data(), n);
  return narrow(wide);
}

std::string local_timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_s(&tm, &now);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
  return buf;
}

SystemError errno_error(int code) {
  return {.scheme = "errno", .code = code, .message = std::generic_category().message(code)};
}

}  // namespace vantrel
