// Replacing a file's whole content: links stay links, permissions stay, a protected file stays
// as it is, and only the program's own temporary names count as its temporary files.
#include "platform/file_replace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "platform/system.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

using testing::read_text;

class FileReplace : public ::testing::Test {
 protected:
  /// The names in the folder, apart from the ones given.
  std::vector<std::string> others(const std::vector<std::string>& known) const {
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

TEST(TemporaryNames, OnlyTheExactFormsOfTheProgramsOwnCount) {
  const std::string tag = machine_tag("host\nboot");
  EXPECT_EQ(tag.size(), 16u);
  EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos) << tag;
  EXPECT_EQ(machine_tag("host\nboot"), tag);
  EXPECT_NE(machine_tag("host\nanother boot"), tag);
  EXPECT_NE(machine_tag("another host\nboot"), tag);
  EXPECT_EQ(temporary_for("/p/s.json", tag, 123, 7), "/p/s.json.tmp-" + tag + "-123-7");
  const struct {
    std::string name;
    std::optional<TemporaryName> read;
  } cases[] = {
      {"s.json.tmp-" + tag + "-123-7", TemporaryName{tag, 123, 7}},
      {"s.json.tmp-0123456789abcdef-0-0", TemporaryName{"0123456789abcdef", 0, 0}},
      // The older form, which named no machine.
      {"s.json.tmp-123-7", TemporaryName{"", 123, 7}},
      {"s.json.tmp-0-0", TemporaryName{"", 0, 0}},
      {"s.json.tmp-backup", std::nullopt},
      {"s.json.tmp-1", std::nullopt},
      {"s.json.tmp-1-", std::nullopt},
      {"s.json.tmp--1", std::nullopt},
      {"s.json.tmp-1-2.old", std::nullopt},
      {"s.json.tmp-1-2-3", std::nullopt},
      {"s.json.tmp-a-1", std::nullopt},
      {"s.json.tmp-" + tag + "-1", std::nullopt},
      {"s.json.tmp-" + tag + "-1-2-3", std::nullopt},
      {"s.json.tmp-0123456789ABCDEF-1-2", std::nullopt},  // a tag is written in lower case
      {"s.json.tmp-0123456789abcde-1-2", std::nullopt},   // and has 16 digits
      {"t.json.tmp-1-2", std::nullopt},
      {"s.json", std::nullopt},
      {"s.json.tmp-", std::nullopt},
      // A number that does not fit.
      {"s.json.tmp-99999999999999999999999-1", std::nullopt},
      {"s.json.tmp-" + tag + "-1-99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_temporary_name(c.name, "s.json"), c.read) << c.name;
    EXPECT_EQ(is_temporary_for(c.name, "s.json"), c.read.has_value()) << c.name;
  }
}

// A leftover is judged by the machine, boot and process namespace that made it: this one's can
// be seen to have ended; another's only grow old.
TEST(TemporaryNames, ALeftoverIsJudgedByTheMachineThatMadeIt) {
  const std::string here = machine_tag("this host\nthis boot"),
                    rebooted = machine_tag("this host\nthe boot before"),
                    elsewhere = machine_tag("another host\nits boot");
  const struct {
    TemporaryName name;
    LeftoverRule rule;
  } cases[] = {
      {{here, 4321, 0}, LeftoverRule::once_its_process_ended},
      // Named for this very process: made by an earlier one of the same number.
      {{here, 1000, 0}, LeftoverRule::remove_now},
      {{here, 1000, 9}, LeftoverRule::remove_now},
      // This process's number, but another boot's or another machine's: no process of theirs
      // can be seen here, whatever its number.
      {{rebooted, 1000, 0}, LeftoverRule::once_a_day_old},
      {{elsewhere, 4321, 0}, LeftoverRule::once_a_day_old},
      {{elsewhere, 4000000000ul, 0}, LeftoverRule::once_a_day_old},
      // The older form says nothing of its machine.
      {{"", 1000, 0}, LeftoverRule::once_a_day_old},
      {{"", 4321, 0}, LeftoverRule::once_a_day_old},
  };
  for (const auto& c : cases)
    EXPECT_EQ(leftover_rule(c.name, here, 1000), c.rule)
        << c.name.machine << " " << c.name.process << " " << c.name.count;
}

TEST_F(FileReplace, ANewFileIsCreatedAndAnOldOneReplacedWithNothingLeftBeside) {
  const fs::path file = dir_ / "s.json";
  ASSERT_TRUE(write_file_replacing(file.string(), "one"));
  ASSERT_TRUE(write_file_replacing(file.string(), "two"));
  EXPECT_EQ(read_text(file), "two");
  EXPECT_TRUE(others({"s.json"}).empty());
}

// Files under this process's first temporary names (left by an earlier process of the same
// number, which this one has not swept away): the replacement passes over them to a free name
// and leaves them as they are.
TEST_F(FileReplace, TakenTemporaryNamesArePassedOverAndLeftAsTheyAre) {
  const fs::path file = dir_ / "s.json";
  const std::string here = machine_tag(machine_identity());
  std::vector<std::string> taken;
  for (unsigned long count = 0; count < 20; ++count) {
    taken.push_back(
        fs::path(temporary_for(file.string(), here, current_process(), count)).filename().string());
    std::ofstream(dir_ / taken.back()) << "theirs";
  }
  ASSERT_TRUE(write_file_replacing(file.string(), "mine"));
  EXPECT_EQ(read_text(file), "mine");
  for (const std::string& name : taken) EXPECT_EQ(read_text(dir_ / name), "theirs") << name;
  std::vector<std::string> known = taken;
  known.push_back("s.json");
  EXPECT_TRUE(others(known).empty());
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
