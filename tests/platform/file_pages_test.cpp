// Pages of the program's read-only file data that it gives back to the system: they leave the
// process's memory, and reading them again gives the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/system.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {

// The resident kilobytes of the mapping that starts at `start`, as the system counts them.
long resident_kb(const void* start) {
  std::ifstream maps("/proc/self/smaps");
  std::ostringstream want;
  want << std::hex << reinterpret_cast<std::uintptr_t>(start) << "-";
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    if (line.find('-') != std::string::npos && line.find(' ') > line.find('-') &&
        std::isxdigit(static_cast<unsigned char>(line[0])))
      inside = line.rfind(want.str(), 0) == 0;
    if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
  }
  return -1;
}

TEST(FilePages, ReleasedPagesLeaveTheProcessAndReadBackTheSame) {
  const testing::ScratchDir scratch;
  const std::string path = (scratch.path() / "data").string();
  const long page = ::sysconf(_SC_PAGESIZE);
  std::string bytes(static_cast<std::size_t>(page * 64), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  std::ofstream(path, std::ios::binary) << bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto* mapped =
      static_cast<const char*>(::mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd, 0));
  ::close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  ASSERT_EQ(std::string(mapped, bytes.size()), bytes);
  EXPECT_EQ(resident_kb(mapped), page * 64 / 1024);
  // Half a page in at either end: only the whole pages between go.
  release_file_pages(mapped + page / 2, bytes.size() - page);
  EXPECT_EQ(resident_kb(mapped), page * 2 / 1024);
  EXPECT_EQ(std::string(mapped, bytes.size()), bytes);
  ::munmap(const_cast<char*>(mapped), bytes.size());
}

}  // namespace
}  // namespace vantrel
