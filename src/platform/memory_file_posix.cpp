#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd.hpp"
#include "platform/memory_file.hpp"
#include "platform/system.hpp"

namespace vantrel {

Expected<MemoryFile> MemoryFile::create(std::string_view name, std::string_view bytes) {
#ifdef __linux__
  // The loader maps a shared object, executable, but never runs the file itself: it is made
  // sealed against execution, which Linux 6.3 and later allow even where they refuse executable
  // memory files (vm.memfd_noexec = 2). Earlier ones know no such flag and refuse it.
  constexpr unsigned noexec_seal = 0x0008U;  // MFD_NOEXEC_SEAL
  const std::string label(name);
  Fd fd(::memfd_create(label.c_str(), MFD_CLOEXEC | noexec_seal));
  if (!fd.valid() && errno == EINVAL) fd.reset(::memfd_create(label.c_str(), MFD_CLOEXEC));
  if (!fd.valid()) return Unexpected(errno_error(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Unexpected(errno_error(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd.get());
  return MemoryFile(fd.release(), std::move(path));
#else
  (void)name;
  (void)bytes;
  return Unexpected(errno_error(ENOTSUP));
#endif
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vantrel
