/*
 * Checks the rules for paths as text, on both platforms from one build: most calls name an Os, so
 * Windows cases need no Windows host. Joining, extensions and the splitting of a search path are
 * tested first, then normalising against a base folder. The program-folder tests come last, and
 * they pass in the working directory, the PATH text and a file predicate, so each outcome follows
 * from made-up values.
 */
#include "platform/path_rules.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantrel {
namespace {

TEST(JoinPath, FollowsEachPlatformsRule) {
  struct Case {
    Os os;
    std::string folder, expected;
  };
  // A separator is added only where the folder does not already end in one. A backslash is an
  // ordinary character on POSIX, so "out\" still gets a slash. "D:" gets none, since "D:\n" would
  // name the drive's root instead of its current folder.
  const Case cases[] = {
      {Os::posix, "/out", "/out/n"},
      {Os::posix, "/out/", "/out/n"},
      {Os::posix, "out\\", "out\\/n"},
      {Os::posix, "", "n"},
      {Os::posix, "a//b", "a//b/n"},
      {Os::windows, "C:\\out", "C:\\out\\n"},
      {Os::windows, "C:/out", "C:/out\\n"},
      {Os::windows, "C:/out/", "C:/out/n"},
      {Os::windows, "C:\\out\\", "C:\\out\\n"},
      {Os::windows, "D:", "D:n"},
      {Os::windows, "", "n"},
      {Os::windows, "\\\\srv\\share", "\\\\srv\\share\\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_path(c.folder, "n", c.os), c.expected) << c.folder;
}

TEST(PathExtension, IsLowerCasedAndIgnoresLeadingDots) {
  struct Case {
    Os os;
    std::string path, ext;
  };
  // Dots that begin a name belong to the name, so "..x.mkv" has only ".mkv". The same "a.m4a\b"
  // gives ".m4a\b" on POSIX but nothing on Windows, where the backslash starts a new name.
  const Case cases[] = {
      {Os::posix, "/a/b.MP3", ".mp3"},   {Os::posix, "/a/.mp3", ""},
      {Os::posix, "/a/..x.mkv", ".mkv"}, {Os::posix, "/a.b/c", ""},
      {Os::posix, "a\\b.mp3", ".mp3"},   {Os::posix, "a.m4a\\b", ".m4a\\b"},
      {Os::windows, "a.m4a\\b", ""},     {Os::windows, "C:\\x\\y.M4V", ".m4v"},
      {Os::windows, "C:/x/.wav", ""},    {Os::posix, "name.", "."},
      {Os::posix, "音频.Flac", ".flac"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_extension(c.path, c.os), c.ext) << c.path;
}

TEST(SearchPath, SplitsAtEverySeparatorKeepingEmptyEntries) {
  using V = std::vector<std::string>;
  // Empty text is one empty entry, not an empty list.
  EXPECT_EQ(split_search_path("", Os::posix), V{""});
  EXPECT_EQ(split_search_path(":/bin::", Os::posix), (V{"", "/bin", "", ""}));
  // Quotes do not shield the semicolon, and each half keeps its own quote.
  EXPECT_EQ(split_search_path("\"C:\\a;b\";D:\\", Os::windows), (V{"\"C:\\a", "b\"", "D:\\"}));
  EXPECT_EQ(split_search_path("C:\\a:b", Os::windows), V{"C:\\a:b"});
}

TEST(SearchPath, StripsOnlyOuterDoubleQuotes) {
  // Every quote at either end goes, not just one pair.
  EXPECT_EQ(strip_outer_double_quotes("\"\"C:\\x\"\""), "C:\\x");
  EXPECT_EQ(strip_outer_double_quotes("\"\""), "");
  // The leading space shields the opening quote, so only the closing one is removed.
  EXPECT_EQ(strip_outer_double_quotes(" \"/x\""), " \"/x");
  EXPECT_EQ(strip_outer_double_quotes("/a\"b"), "/a\"b");
}

TEST(Normalise, MakesAbsoluteAndRemovesDotComponents) {
  EXPECT_EQ(normalise_absolute("./bin/../build/x", "/home/u", Os::posix), "/home/u/build/x");
  EXPECT_EQ(normalise_absolute("/a//b/./c/", "/", Os::posix), "/a/b/c");
  // The first ".." reaches the root, and the other two have nothing left to remove.
  EXPECT_EQ(normalise_absolute("../../..", "/a", Os::posix), "/");
  // A path with its own drive ignores the base on D:.
  EXPECT_EQ(normalise_absolute("C:/Tools/./v/../vantrel.exe", "D:\\", Os::windows),
            "C:\\Tools\\vantrel.exe");
  EXPECT_EQ(normalise_absolute("bin\\x.exe", "D:\\w", Os::windows), "D:\\w\\bin\\x.exe");
  // The server and share act as the root, so ".." removes only "a".
  EXPECT_EQ(normalise_absolute("\\\\srv\\share\\a\\..\\b", "C:\\", Os::windows),
            "\\\\srv\\share\\b");
}

TEST(ProgramFolder, ComesFromThePathItWasStartedBy) {
  // Finds no program anywhere, so a start path with a separator must resolve without the search.
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(program_folder_from("./build/vantrel_gui", "/src", "/usr/bin", Os::posix, none),
            "/src/build");
  EXPECT_EQ(program_folder_from("/opt/v/../v/vantrel_gui", "/", "", Os::posix, none), "/opt/v");
  EXPECT_EQ(program_folder_from("C:\\V\\vantrel_gui.exe", "D:\\", "", Os::windows, none), "C:\\V");
}

TEST(ProgramFolder, BareNameIsTheFolderWherePathFoundIt) {
  const std::set<std::string> programs = {"/opt/v/vantrel_gui", "/usr/bin/vantrel_gui"};
  const auto is_program = [&](const std::string& p) { return programs.count(p) > 0; };
  // Both folders hold the program; /opt/v wins because PATH lists it before /usr/bin.
  EXPECT_EQ(
      program_folder_from("vantrel_gui", "/home/u", "/bin:/opt/v:/usr/bin", Os::posix, is_program),
      "/opt/v");
  // Not found at all: the working directory stands in, as the system would have run it there.
  EXPECT_EQ(program_folder_from("vantrel_gui", "/home/u", "/bin", Os::posix, is_program),
            "/home/u");
}

}  // namespace
}  // namespace vantrel
