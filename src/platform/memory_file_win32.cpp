// Windows has no memory files that its loader maps; the Windows program loads no code it carries.
#include <cerrno>

#include "platform/memory_file.hpp"
#include "platform/system.hpp"

namespace vantrel {

Expected<MemoryFile> MemoryFile::create(std::string_view, std::string_view) {
  return Unexpected(errno_error(ENOTSUP));
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

MemoryFile::~MemoryFile() = default;

}  // namespace vantrel
