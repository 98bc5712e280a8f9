// Replacing a file's whole content: links stay links, permissions stay, a protected file stays
// as it is, and only the program's own temporary names count as its temporary files.
#include "platform/file_replace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "support/scratch.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

using testing::read_text;

class FileReplace : public ::testing::Test {
 protected:
  /// The names in the folder, apart from the ones given.
  std::vector<std::string> others(std::initializer_list<const char*> known) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (std::find(known.begin(), known.end(), n) == known.end()) names.push_back(n);
    }
    return names;
  }
  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST(TemporaryNames, OnlyTheExactFormOfTheProgramsOwnCounts) {
  EXPECT_EQ(temporary_for("/p/s.json", 123, 7), "/p/s.json.tmp-123-7");
  EXPECT_TRUE(is_temporary_for("s.json.tmp-123-7", "s.json"));
  EXPECT_TRUE(is_temporary_for("s.json.tmp-0-0", "s.json"));
  for (const char* name :
       {"s.json.tmp-backup", "s.json.tmp-1", "s.json.tmp-1-", "s.json.tmp--1", "s.json.tmp-1-2.old",
        "s.json.tmp-1-2-3", "s.json.tmp-a-1", "t.json.tmp-1-2", "s.json", "s.json.tmp-"}) {
    EXPECT_FALSE(is_temporary_for(name, "s.json")) << name;
    EXPECT_FALSE(temporary_process(name, "s.json")) << name;
  }
  // The process a temporary file is named for; none where the number does not fit.
  EXPECT_EQ(temporary_process("s.json.tmp-123-7", "s.json"), 123ul);
  EXPECT_EQ(temporary_process("s.json.tmp-0-0", "s.json"), 0ul);
  EXPECT_FALSE(temporary_process("s.json.tmp-99999999999999999999999-1", "s.json"));
}

TEST_F(FileReplace, ANewFileIsCreatedAndAnOldOneReplacedWithNothingLeftBeside) {
  const fs::path file = dir_ / "s.json";
  ASSERT_TRUE(write_file_replacing(file.string(), "one"));
  ASSERT_TRUE(write_file_replacing(file.string(), "two"));
  EXPECT_EQ(read_text(file), "two");
  EXPECT_TRUE(others({"s.json"}).empty());
}

#ifdef _WIN32
TEST_F(FileReplace, AReadOnlyFileStaysAsItIs) {
  const fs::path file = dir_ / "s.json";
  std::ofstream(file) << "mine";
  ASSERT_TRUE(::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  const auto r = write_file_replacing(file.string(), "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_text(file), "mine");
  EXPECT_TRUE(others({"s.json"}).empty());
  ::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}
#else
TEST_F(FileReplace, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  fs::create_directories(dir_ / "real");
  std::ofstream(dir_ / "real" / "s.json") << "old";
  // A relative link to a relative link.
  fs::create_symlink("real/s.json", dir_ / "middle.json");
  fs::create_symlink("middle.json", dir_ / "s.json");
  ASSERT_TRUE(write_file_replacing((dir_ / "s.json").string(), "new"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "s.json"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "middle.json"));
  EXPECT_EQ(read_text(dir_ / "real" / "s.json"), "new");
  EXPECT_EQ(replacement_target((dir_ / "s.json").string()), (dir_ / "real" / "s.json").string());
  // A link to a file that does not exist yet makes that file.
  fs::create_symlink(dir_ / "real" / "later.json", dir_ / "later.json");
  ASSERT_TRUE(write_file_replacing((dir_ / "later.json").string(), "made"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "later.json"));
  EXPECT_EQ(read_text(dir_ / "real" / "later.json"), "made");
  EXPECT_EQ(others({"s.json", "middle.json", "later.json", "real"}), std::vector<std::string>{});
}

TEST_F(FileReplace, TheFileKeepsItsPermissionBits) {
  const fs::path file = dir_ / "s.json";
  std::ofstream(file) << "old";
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(write_file_replacing(file.string(), "new"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_text(file), "new");
}

// Also for the superuser, whom the system would let write it: its user took write permission away.
TEST_F(FileReplace, AFileItsUserMadeReadOnlyStaysAsItIs) {
  const fs::path file = dir_ / "s.json";
  std::ofstream(file) << "mine";
  ::chmod(file.c_str(), 0400);
  const auto r = write_file_replacing(file.string(), "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, EACCES);
  EXPECT_EQ(read_text(file), "mine");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u);
  EXPECT_TRUE(others({"s.json"}).empty());
}
#endif

}  // namespace
}  // namespace vantrel
