#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/fd.hpp"
#include "platform/file_replace.hpp"
#include "platform/path_rules.hpp"
#include "platform/system.hpp"

namespace vantrel {
namespace {

// As many links in a row as the system itself follows before it gives up (Linux's limit).
constexpr int max_links = 40;

Expected<void> write_all(int fd, std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Unexpected(errno_error(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// A file that its own user has taken write permission from stays unchanged, also where the
// system would let the program write it all the same (as it lets the superuser).
Expected<void> check_writable(const std::string& target, const struct stat& st) {
  if (::access(target.c_str(), W_OK) != 0) return Unexpected(errno_error(errno));
  if (st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR)) return Unexpected(errno_error(EACCES));
  return {};
}

// A fresh temporary file beside the target, open for writing, under the first name of this
// process's that is free (a leftover of an earlier process of the same number may hold one).
struct Temporary {
  std::string name;
  Fd fd;
};

Expected<Temporary> create_temporary(const std::string& target) {
  static std::atomic<unsigned long> counter{0};
  static const std::string machine = machine_tag(machine_identity());
  const auto process = static_cast<unsigned long>(::getpid());
  // As many names as a folder could plausibly hold leftovers of this process's number.
  for (int tries = 0;; ++tries) {
    std::string name = temporary_for(target, machine, process, counter++);
    Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    const int error = errno;
    if (fd.valid()) return Temporary{std::move(name), std::move(fd)};
    if (error != EEXIST || tries == 1000) return Unexpected(errno_error(error));
  }
}

// The new content in the temporary file, on disk, with the permission bits of the file it
// replaces (`existing`), or, when there is none, those of a new file.
Expected<void> write_temporary(Fd fd, std::string_view content, const struct stat* existing) {
  if (existing && ::fchmod(fd.get(), existing->st_mode & 07777) != 0)
    return Unexpected(errno_error(errno));
  if (auto wrote = write_all(fd.get(), content); !wrote) return wrote;
  // The data must be on disk before the rename makes it the file, or a crash could leave an
  // empty file in its place.
  if (::fsync(fd.get()) != 0) return Unexpected(errno_error(errno));
  if (!fd.close()) return Unexpected(errno_error(errno));
  return {};
}

}  // namespace

std::string replacement_target(std::string_view path) {
  std::string target = native_text(path);
  std::vector<char> buf(4096);
  for (int i = 0; i < max_links; ++i) {
    const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) break;  // not a link (any more)
    const std::string link(buf.data(), static_cast<std::size_t>(n));
    // A relative link is read from the folder the link stands in.
    target =
        link.front() == '/' ? link : join_path(parent_folder(target, Os::posix), link, Os::posix);
  }
  return from_native_text(target);
}

Expected<void> write_file_replacing(std::string_view path, std::string_view content) {
  const std::string target = native_text(replacement_target(path));
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (auto writable = check_writable(target, st); !writable) return writable;
  }
  Expected<Temporary> temp = create_temporary(target);
  if (!temp) return Unexpected(temp.error());
  auto wrote = write_temporary(std::move(temp->fd), content, exists ? &st : nullptr);
  if (wrote && ::rename(temp->name.c_str(), target.c_str()) != 0)
    wrote = Unexpected(errno_error(errno));
  if (!wrote) {
    // Only the file this call made.
    ::unlink(temp->name.c_str());
    return wrote;
  }
  // The rename itself reaches the disk with the folder's entry.
  const std::string folder = parent_folder(target, Os::posix);
  const Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

}  // namespace vantrel
