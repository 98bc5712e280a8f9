#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/time.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/fd.hpp"
#include "platform/path_rules.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {
namespace fs = std::filesystem;

namespace {

// The answer follows the locale the process has set; before any setlocale call that is the C
// locale. It is asked for afresh on each call, not cached.
std::string codeset() {
  const char* name = ::nl_langinfo(CODESET);
  return name ? name : "";
}

bool is_utf8_name(const std::string& name) {
  return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

// Owns one conversion descriptor and closes it once; copying is deleted because two owners would
// close it twice. Callers check ok() before get().
class Iconv {
 public:
  explicit Iconv(const std::string& from, const std::string& to = "UTF-8")
      : cd_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) ::iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // iconv_open signals failure with (iconv_t)-1, not with null.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// The locale's encoding where paths must be given in another one than UTF-8; "" where UTF-8
// (or plain ASCII, for which UTF-8 stands in) is right.
std::string legacy_codeset() {
  const std::string name = codeset();
  if (is_utf8_name(name) || locale_encoding_is_unset_or_ascii()) return "";
  return name;
}

// Text converted to another encoding, strictly.
struct Recoded {
  std::optional<std::string> text;  // nullopt when the conversion failed
  int open_errno = 0;               // the system has no converter between the two: its errno
  std::size_t bad_offset = 0;       // else the offset of the first byte with no form there
};

// Converts in pieces of up to 4096 output bytes. Empty input gives empty text, provided the
// converter could be opened.
Recoded recode(std::string input, const std::string& from, const std::string& to) {
  Iconv cd(from, to);
  if (!cd.ok()) return {.text = std::nullopt, .open_errno = errno, .bad_offset = 0};
  std::string out;
  char* in = input.data();
  std::size_t in_left = input.size();
  char buf[4096];
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    const std::size_t r = ::iconv(cd.get(), &in, &in_left, &o, &o_left);
    out.append(buf, static_cast<std::size_t>(o - buf));
    // E2BIG only means that buf is full: what it holds is already appended, so the loop goes on
    // from where iconv moved in. Any other error stops at the start of the offending or cut-off
    // sequence; with 10 bytes given and 4 left, the offset is 6.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG)
      return {.text = std::nullopt, .open_errno = 0, .bad_offset = input.size() - in_left};
  }
  return {.text = std::move(out), .open_errno = 0, .bad_offset = 0};
}

}  // namespace

fs::path to_path(std::string_view utf8) {
  return fs::path(native_text(utf8));
}

std::string from_path(const fs::path& path) {
  return from_native_text(path.string());
}

std::string native_text(std::string_view utf8) {
  const std::string name = legacy_codeset();
  if (name.empty()) return std::string(utf8);
  // One character without a form in the locale's encoding makes the whole string stay UTF-8, so
  // the result never mixes two encodings. A missing converter ends the same way.
  return recode(std::string(utf8), "UTF-8", name).text.value_or(std::string(utf8));
}

std::string from_native_text(std::string_view bytes) {
  const std::string name = legacy_codeset();
  if (name.empty()) return std::string(bytes);
  return recode(std::string(bytes), name, "UTF-8").text.value_or(std::string(bytes));
}

std::string env_search_path() {
  const char* value = std::getenv("PATH");
  return value ? from_native_text(value) : "";
}

Expected<std::string> current_directory() {
  std::error_code ec;
  const fs::path p = fs::current_path(ec);
  if (ec) return Unexpected(error_from(ec));
  return from_path(p);
}

std::string program_folder(const char* argv0) {
  // A null argv0 and an unreadable working directory are both passed on as empty strings. The
  // candidates are UTF-8: is_regular_file converts them itself, but access needs native_text.
  return program_folder_from(from_native_text(argv0 ? argv0 : ""), current_directory().value_or(""),
                             env_search_path(), Os::posix, [](const std::string& candidate) {
                               return is_regular_file(candidate) &&
                                      ::access(native_text(candidate).c_str(), X_OK) == 0;
                             });
}

bool is_regular_file(std::string_view path) {
  std::error_code ec;
  // With an error_code the library returns false instead of throwing, so a path that cannot be
  // examined counts as no regular file. The next two tests work alike.
  return !path.empty() && fs::is_regular_file(to_path(path), ec);
}

bool is_directory(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(to_path(path), ec);
}

bool path_exists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::exists(to_path(path), ec);
}

Expected<std::uintmax_t> file_size(std::string_view path) {
  struct stat st {};
  if (::stat(native_text(path).c_str(), &st) != 0) return Unexpected(errno_error(errno));
  return static_cast<std::uintmax_t>(st.st_size);
}

Expected<std::string> read_file(std::string_view path) {
  const Fd fd(::open(native_text(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Unexpected(errno_error(errno));
  std::string content;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    // A signal that interrupts the read before any data arrives is no failure, so the read is
    // repeated. Only a read of 0 bytes ends the file; a short one just continues.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Unexpected(errno_error(errno));
    if (n == 0) return content;
    content.append(buf, static_cast<std::size_t>(n));
  }
}

bool locale_encoding_is_unset_or_ascii() {
  const std::string name = codeset();
  // ANSI_X3.4-1968 is the name glibc gives to ASCII, as in its C locale.
  return name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII";
}

std::string system_encoding_name() {
  return locale_encoding_is_unset_or_ascii() ? "UTF-8" : codeset();
}

Expected<std::string, DecodeError> decode_system_text(std::string bytes) {
  const std::string name = codeset();
  // UTF-8 needs no conversion, only a check, so iconv is not opened here.
  if (locale_encoding_is_unset_or_ascii() || is_utf8_name(name)) {
    if (const auto bad = first_invalid_utf8(bytes))
      return Unexpected(DecodeError{.encoding = "UTF-8", .offset = bad, .unsupported = {}});
    return bytes;
  }
  Recoded r = recode(std::move(bytes), name, "UTF-8");
  // Tested before text, which is empty after both kinds of failure: a missing converter leaves
  // bad_offset at 0, which would otherwise be reported as a bad first byte.
  if (r.open_errno != 0) {
    return Unexpected(DecodeError{
        .encoding = name, .offset = std::nullopt, .unsupported = errno_error(r.open_errno)});
  }
  if (!r.text)
    return Unexpected(DecodeError{.encoding = name, .offset = r.bad_offset, .unsupported = {}});
  return std::move(*r.text);
}

std::tm local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return tm;
}

bool process_is_running(unsigned long process) {
  // A number beyond pid_t would turn negative and name a process group; 0 names the caller's.
  if (process == 0 || process > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
    return true;
  // Signal 0 delivers nothing and only checks that the process exists. EPERM means it runs under
  // another user, so ESRCH alone counts as gone.
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

void release_file_pages(const void* bytes, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
  // Whole pages alone: a page it shares with other data may hold what was written since (a
  // page of the file's read-only data never is, but its neighbours need not be).
  const std::uintptr_t first = (begin + page - 1) / page * page,
                       last = (begin + size) / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

unsigned long current_process() {
  return static_cast<unsigned long>(::getpid());
}

std::string host_name() {
  char host[256] = {};
  return ::gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
}

std::string machine_identity() {
  std::string identity = host_name();
  identity += '\n';
#if defined(__linux__)
  if (const Expected<std::string> boot = read_file("/proc/sys/kernel/random/boot_id"))
    identity += trim_white_space(*boot);
  identity += '\n';
  // Processes of another namespace (a container's) have numbers of their own: "pid:[4026531836]".
  char space[64] = {};
  if (const ssize_t n = ::readlink("/proc/self/ns/pid", space, sizeof space - 1); n > 0)
    identity.append(space, static_cast<std::size_t>(n));
#elif defined(__APPLE__)
  timeval boot{};
  std::size_t size = sizeof boot;
  int name[] = {CTL_KERN, KERN_BOOTTIME};
  if (::sysctl(name, 2, &boot, &size, nullptr, 0) == 0)
    identity += std::to_string(boot.tv_sec / 60);
#endif
  return identity;
}

SystemError errno_error(int code) {
  // The standard library's text for the number: strerror_r has two incompatible forms (GNU and
  // POSIX), and strerror is not safe to call from more than one thread.
  return {.scheme = "errno",
          .code = code,
          .message = from_native_text(std::generic_category().message(code))};
}

SystemError error_from(const std::error_code& ec) {
  // The category is not looked at: the value is taken as an errno number, as the filesystem calls
  // report it on POSIX.
  return errno_error(ec.value());
}

}  // namespace vantrel
