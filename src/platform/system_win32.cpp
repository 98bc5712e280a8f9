#include <windows.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/handle.hpp"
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

std::string from_path(const fs::path& path) {
  return narrow(path.wstring());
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

Expected<std::string> current_directory() {
  std::error_code ec;
  const fs::path p = fs::current_path(ec);
  if (ec) return Unexpected(error_from(ec));
  return from_path(p);
}

std::string program_folder(const char*) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return current_directory().value_or("");
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);
  }
  return parent_folder(
      normalise_absolute(narrow(name), current_directory().value_or(""), Os::windows), Os::windows);
}

namespace {

// What a path names, opened for queries only: a link is followed to the file it names, and a
// folder opens too.
Handle open_for_query(const std::wstring& path) {
  return Handle(::CreateFileW(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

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
  const Handle h = open_for_query(full);
  if (!h.valid()) {
    const DWORD a = ::GetFileAttributesW(full.c_str());  // for files that cannot be opened
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
    return a;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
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

Expected<std::uintmax_t> file_size(std::string_view path) {
  const Handle h = open_for_query(widen(path));
  LARGE_INTEGER size{};
  if (!h.valid() || !::GetFileSizeEx(h.get(), &size))
    return Unexpected(windows_error(::GetLastError()));
  return static_cast<std::uintmax_t>(size.QuadPart);
}

Expected<std::string> read_file(std::string_view path) {
  const Handle h(::CreateFileW(widen(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return Unexpected(windows_error(::GetLastError()));
  std::string content;
  char buf[16384];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &got, nullptr))
      return Unexpected(windows_error(::GetLastError()));
    if (got == 0) return content;
    content.append(buf, got);
  }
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

Expected<std::string, DecodeError> decode_system_text(std::string bytes) {
  // Programs built with a POSIX runtime, FFmpeg among them, print UTF-8 whatever the code page:
  // output that is valid UTF-8 is read as such. Text in a Chinese or other double-byte code page
  // is almost never valid UTF-8, so it still falls to the code page below.
  if (!first_invalid_utf8(bytes)) return bytes;
  const int n = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) {
    return Unexpected(DecodeError{.encoding = system_encoding_name(),
                                  .offset = first_invalid_ansi(bytes),
                                  .unsupported = std::nullopt});
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        wide.data(), n);
  return narrow(wide);
}

std::tm local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_s(&tm, &now);
  return tm;
}

bool process_is_running(unsigned long process) {
  if (process == 0) return true;
  const Handle h(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process)));
  // No such process: the system says the number is not valid. Any other refusal (one of another
  // user's, say) is a process that runs.
  if (!h.valid()) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  // A process that has ended but whose handle someone still holds.
  DWORD code = 0;
  return !::GetExitCodeProcess(h.get(), &code) || code == STILL_ACTIVE;
}

void release_file_pages(const void*, std::size_t) {}

unsigned long current_process() {
  return ::GetCurrentProcessId();
}

std::string host_name() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  return ::GetComputerNameW(name, &length) ? narrow(std::wstring(name, length)) : std::string();
}

std::string machine_identity() {
  std::string identity = host_name();
  // The time the system started, to the minute: the time now less the time since it started (which
  // counts sleep too). Two readings of it may straddle a minute; a leftover then counts as another
  // boot's, and waits its day.
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const ULONGLONG ms =
      ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000;
  identity += "\n" + std::to_string((ms - ::GetTickCount64()) / 60000);
  return identity;
}

SystemError errno_error(int code) {
  return {.scheme = "errno", .code = code, .message = std::generic_category().message(code)};
}

SystemError error_from(const std::error_code& ec) {
  // The standard library reports the system's own codes in the system category, and errno values
  // in the generic one.
  if (ec.category() == std::system_category()) return windows_error(static_cast<DWORD>(ec.value()));
  return errno_error(ec.value());
}

}  // namespace vantrel
