// The remembered output folder on the real window: read at start, written when a folder is chosen.
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "gui/media.hpp"
#include "gui/window_fixture.hpp"

namespace vantrel::testing {
namespace {

class Settings : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    prog_ = dir() / "program";
    fs::create_directories(prog_);
    config_ = prog_ / settings_file_name;
  }
  void choose_folder(const std::string& folder) {
    answer_next_dialog(folder);
    tcl({names.outdir_browse, "invoke"});
  }
  fs::path prog_, config_;
};

TEST_F(Settings, AChosenFolderIsThereAtTheNextStart) {
  // The file's name as users and their backups know it, written out rather than taken from the
  // code under test.
  config_ = prog_ / "vantrel_gui_config.json";
  make_app(prog_);
  EXPECT_EQ(ui->outdir_var.get(), "");
  EXPECT_FALSE(fs::exists(config_));
  const std::string folder = (dir() / "视频 out").string();
  fs::create_directories(folder);
  choose_folder(folder);
  EXPECT_EQ(ui->outdir_var.get(), folder);
  EXPECT_EQ(read_text(config_), "{\n  \"outdir\": \"" + folder + "\"\n}");

  restart_window();
  make_app(prog_);
  EXPECT_EQ(ui->outdir_var.get(), folder);
  // Choosing it again writes the same bytes.
  choose_folder(folder);
  EXPECT_EQ(read_text(config_), "{\n  \"outdir\": \"" + folder + "\"\n}");
  EXPECT_EQ(std::distance(fs::directory_iterator(prog_), fs::directory_iterator()), 1);
}

TEST_F(Settings, OtherMembersSurviveInTheirPlaces) {
  write_text(config_, "{\"a\": [1, {\"b\": null}], \"outdir\": \"/old\", \"z\": \"\\u00e9\"}");
  make_app(prog_);
  EXPECT_EQ(ui->outdir_var.get(), "/old");  // a folder that no longer exists still shows
  choose_folder("/new");
  EXPECT_EQ(read_text(config_),
            "{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"outdir\": "
            "\"/new\",\n  \"z\": \"é\"\n}");
}

TEST_F(Settings, AnUnreadableFileStartsEmptyAndIsReplacedByAFreshObject) {
  // 200 KB: 100,000 arrays nested in another member.
  const std::string deep =
      "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"outdir\": \"/x\"}";
  for (const std::string& bytes :
       {std::string("[\"/x\"]"), std::string("\xEF\xBB\xBF{\"outdir\": \"/x\"}"), std::string(),
        std::string("{\"outdir\""), deep}) {
    write_text(config_, bytes);
    restart_window();
    make_app(prog_);
    EXPECT_EQ(ui->outdir_var.get(), "") << bytes.substr(0, 40);
    choose_folder("/picked");
    EXPECT_EQ(read_text(config_), "{\n  \"outdir\": \"/picked\"\n}") << bytes.substr(0, 40);
  }
}

TEST_F(Settings, TypingMergingAndOpeningNeverWriteTheFile) {
  // A file manager that only records that it was asked, in a file that appears whole.
  const fs::path bin = dir() / "bin";
  fs::create_directories(bin);
  write_script(bin / "xdg-open",
               "printf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.folder\"\n");
  set_path(bin.string() + ":/usr/bin:/bin");
  make_app(prog_);
  const fs::path out = dir() / "输出";
  fs::create_directories(out);
  tcl({ui->outdir_entry, "insert", "0", out.string()});
  ui->audio_var.set(media().audio.string());
  ui->video_var.set(media().video.string());
  tcl({ui->merge_btn, "invoke"});
  ASSERT_EQ(boxes().size(), 1u);
  ASSERT_EQ(boxes()[0].title, "完成") << boxes()[0].message;
  ASSERT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);

  tcl({names.outdir_open, "invoke"});
  for (int i = 0; i < 500 && !fs::exists(bin / "xdg-open.folder"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read_text(bin / "xdg-open.folder"), out.string());
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_FALSE(fs::exists(config_));
  EXPECT_EQ(std::distance(fs::directory_iterator(prog_), fs::directory_iterator()), 0);
}

TEST_F(Settings, AFolderThatCannotBeWrittenKeepsTheChoiceForThisRunOnly) {
  fs::permissions(prog_, fs::perms::owner_read | fs::perms::owner_exec);
  // Permissions do not stop root; a folder of the proc file system refuses new files to anyone.
  const fs::path probe = prog_ / "probe";
  const bool writable = static_cast<bool>(std::ofstream(probe));
  fs::remove(probe);
  const fs::path folder = writable ? fs::path("/proc") : prog_;
  make_app(folder);
  choose_folder("/kept");
  EXPECT_EQ(ui->outdir_var.get(), "/kept");
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(fs::exists(folder / settings_file_name));
}

// A settings file its user made read-only, or one reached through a link, is treated as the user
// meant: the first stays as it is (silently, the choice kept for this run), the second is written
// where the link leads.
TEST_F(Settings, AReadOnlyFileStaysAndALinkedOneIsWrittenThroughTheLink) {
  const std::string mine = "{\n  \"outdir\": \"/mine\"\n}";
  write_text(config_, mine);
  fs::permissions(config_, fs::perms::owner_read);
  make_app(prog_);
  choose_folder("/chosen");
  EXPECT_EQ(ui->outdir_var.get(), "/chosen");
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(read_text(config_), mine);
  EXPECT_EQ(fs::status(config_).permissions(), fs::perms::owner_read);

  fs::permissions(config_, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path shared = dir() / "shared settings.json";
  fs::rename(config_, shared);
  fs::create_symlink(shared, config_);
  restart_window();
  make_app(prog_);
  EXPECT_EQ(ui->outdir_var.get(), "/mine");
  choose_folder("/again");
  EXPECT_TRUE(fs::is_symlink(config_));
  EXPECT_EQ(read_text(shared), "{\n  \"outdir\": \"/again\"\n}");
}

TEST_F(Settings, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  const std::string old = "{\n  \"outdir\": \"/old\",\n  \"keep\": true\n}";
  write_text(config_, old);
  make_app(prog_);
  // Files may grow to 16 bytes: the new content is cut off as on a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &small);
  choose_folder("/a/folder/whose/name/is/longer/than/sixteen/bytes");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(read_text(config_), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(prog_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vantrel::testing
