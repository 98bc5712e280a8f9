#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system.hpp"
#include "support/scratch.hpp"

namespace vantrel {
namespace {

// The written form of a value that has one.
std::string written(const Json& value, Os os) {
  return settings_text(value, os).value_or("<no written form>");
}

std::string golden() {
  return testing::read_text(GOLDEN_DIR "/written_form.json");
}

TEST(SettingsReading, UnreadableFilesGiveAnEmptyObject) {
  const std::string unreadable[] = {
      "",
      " \r\n\t ",
      "\xEF\xBB\xBF{\"outdir\": \"/x\"}",  // byte-order mark
      "{\"outdir\": \"/x\"",               // cut short
      "{\"outdir\": \"\xff\"}",            // not UTF-8
      "{\"n\": NaN}",
      "{\"n\": Infinity}",
      "{\"outdir\": \"/x\"} trailing",
      "// comment\n{}",
  };
  for (const std::string& bytes : unreadable) {
    const Json v = parse_settings(bytes);
    EXPECT_TRUE(v.is_object() && v.empty()) << bytes;
  }
}

std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]",
                   std::string_view inner = "") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(SettingsReading, AFileNestedDeeperThanTheLimitIsUnreadable) {
  // 100,000 nested arrays in another member: copying or writing such a value would overflow the
  // stack.
  const std::string deep = "{\"x\": " + nested(100000) + ", \"outdir\": \"/d\"}";
  EXPECT_EQ(parse_settings(deep), Json::object());
  const std::string over = "{\"x\": " + nested(settings_max_depth) + ", \"outdir\": \"/d\"}";
  EXPECT_EQ(parse_settings(over), Json::object());
  // Up to the limit the file reads, and the value is copied, written and read back whole.
  // The outer object, 127 times an object in an array, and an empty array: 256 levels.
  const std::string at_limit =
      "{\"x\": " + nested((settings_max_depth - 2) / 2, "[{\"k\": ", "}]", "[]") +
      ", \"outdir\": \"/d\"}";
  const Json read = parse_settings(at_limit);
  ASSERT_EQ(initial_outdir(read), "/d");
  const Json saved = with_outdir(read, "/new");
  EXPECT_EQ(parse_settings(written(saved, Os::posix)), saved);
}

// Brackets inside strings, escaped quotes before them included, are text: a file at the limit
// whose strings are full of them reads, and one level more does not. (The outer object, the
// arrays, and the object of strings with its one array.)
TEST(SettingsReading, NestingIsCountedOutsideStringsOnly) {
  const std::string brackets = R"({"a": "[[[{{{", "b": "\"[[", "c": "\\", "d": ["\\\"]"]})";
  const std::string at_limit =
      "{\"x\": " + nested(settings_max_depth - 3, "[", "]", brackets) + ", \"outdir\": \"/d\"}";
  EXPECT_EQ(initial_outdir(parse_settings(at_limit)), "/d");
  const std::string over =
      "{\"x\": " + nested(settings_max_depth - 2, "[", "]", brackets) + ", \"outdir\": \"/d\"}";
  EXPECT_EQ(parse_settings(over), Json::object());
}

TEST(SettingsReading, AnyJsonValueIsKeptAsItIs) {
  EXPECT_TRUE(parse_settings("[1, 2]").is_array());
  EXPECT_TRUE(parse_settings("\"/x\"").is_string());
  EXPECT_TRUE(parse_settings("3").is_number());
  EXPECT_TRUE(parse_settings("true").is_boolean());
  EXPECT_TRUE(parse_settings("null").is_null());
  EXPECT_EQ(parse_settings("{\r\n  \"outdir\": \"D:\\\\视频\"\r\n}"),
            parse_settings("{\n  \"outdir\": \"D:\\\\视频\"\n}"));
}

TEST(SettingsReading, ADuplicateKeyKeepsTheFirstPlaceAndTheLastValue) {
  const Json v = parse_settings(R"({"outdir": "/a", "other": 1, "outdir": "/b"})");
  EXPECT_EQ(written(v, Os::posix), "{\n  \"outdir\": \"/b\",\n  \"other\": 1\n}");
}

TEST(InitialOutdir, FollowsTheTruthinessOfTheValue) {
  struct Case {
    std::string file, field;
  };
  const Case cases[] = {
      {R"({"outdir": "/视频/out"})", "/视频/out"},
      {R"({"outdir": " "})", " "},
      {R"({})", ""},
      {R"({"outdir": null})", ""},
      {R"({"outdir": false})", ""},
      {R"({"outdir": 0})", ""},
      {R"({"outdir": 0.0})", ""},
      {R"({"outdir": ""})", ""},
      {R"({"outdir": []})", ""},
      {R"({"outdir": {}})", ""},
      {R"({"outdir": 12})", "12"},
      {R"({"outdir": true})", "true"},
      {R"({"outdir": ["/a", "音"]})", R"(["/a","音"])"},
      {R"({"outdir": {"k": 1}})", R"({"k":1})"},
      {R"(["outdir", "/x"])", ""},
      {R"("/x")", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(initial_outdir(parse_settings(c.file)), c.field) << c.file;
}

TEST(WrittenForm, MatchesTheGoldenFileByteForByte) {
  // Compact, with escapes the written form does not use, and without "outdir", which goes last.
  const Json read = parse_settings(
      R"({"first":1,"nested":{"list":[1,2.5,"three",null,true],"empty_list":[],)"
      R"("empty_object":{}},"escapes":"quote \" backslash \\ slash \/ \b\f\n\r\t \u0001\u001F del"})");
  const Json saved = with_outdir(read, "/home/\u7528\u6237/视频 📁");
  EXPECT_EQ(written(saved, Os::posix), golden());
}

TEST(WrittenForm, UsesCrLfOnWindowsAndReadsBackTheSame) {
  const Json v = with_outdir(Json::object(), "C:/视频/a\nb");
  const std::string text = written(v, Os::windows);
  EXPECT_EQ(text, "{\r\n  \"outdir\": \"C:/视频/a\\nb\"\r\n}");
  EXPECT_EQ(parse_settings(text), v);
}

TEST(WithOutdir, ReplacesInPlaceOrAppendsAndStartsAfreshFromANonObject) {
  const Json v = parse_settings(R"({"a": 1, "outdir": "/old", "z": [2]})");
  EXPECT_EQ(written(with_outdir(v, "/new"), Os::posix),
            "{\n  \"a\": 1,\n  \"outdir\": \"/new\",\n  \"z\": [\n    2\n  ]\n}");
  EXPECT_EQ(written(with_outdir(parse_settings("[1]"), "/x"), Os::posix),
            "{\n  \"outdir\": \"/x\"\n}");
}

#ifndef _WIN32
// The program folder is the folder of the path the program was started by, its symbolic links
// not followed: a program started through a link in another folder keeps its settings beside the
// link, and a folder reached through a link keeps its name.
TEST(SettingsFile, LivesWhereTheProgramsPathSaysWithLinksNotFollowed) {
  namespace fs = std::filesystem;
  const testing::ScratchDir dir;
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "elsewhere");
  testing::write_text(dir / "real" / "vantrel_gui", "the program");
  fs::create_symlink(dir / "real" / "vantrel_gui", dir / "elsewhere" / "vantrel_gui");
  fs::create_directory_symlink(dir / "real", dir / "folder link");

  EXPECT_EQ(program_folder(dir.at("elsewhere/vantrel_gui").c_str()), dir.at("elsewhere"));
  EXPECT_EQ(program_folder(dir.at("folder link/vantrel_gui").c_str()), dir.at("folder link"));
  Settings settings(program_folder(dir.at("elsewhere/vantrel_gui").c_str()));
  EXPECT_EQ(settings.config_path(), dir.at("elsewhere/" + std::string(settings_file_name)));
  settings.save_outdir("/输出");
  EXPECT_EQ(
      initial_outdir(parse_settings(testing::read_text(dir / "elsewhere" / settings_file_name))),
      "/输出");
  EXPECT_FALSE(fs::exists(dir / "real" / settings_file_name));
}
#endif

}  // namespace
}  // namespace vantrel
