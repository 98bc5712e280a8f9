// A file held in memory alone, which the system opens and maps by a path of its own while it
// lives: code the program carries inside itself is loaded from there, never written to a folder
// that others may write.
#pragma once

#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace vantrel {

class MemoryFile {
 public:
  /// A memory file that holds `bytes` and may be mapped for executing, though not run itself
  /// (`name` is what the system shows of it). Fails where the system has no such files (Windows,
  /// macOS, a Linux before 3.17).
  static Expected<MemoryFile> create(std::string_view name, std::string_view bytes);

  /// The path by which the system opens it: "/proc/self/fd/N".
  const std::string& path() const { return path_; }

  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&&) = delete;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

 private:
  MemoryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

}  // namespace vantrel
