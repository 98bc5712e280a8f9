// A process killed while it saves never leaves a settings file that is broken or half written.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/file_replace.hpp"
#include "platform/system.hpp"
#include "settings/settings.hpp"
#include "support/scratch.hpp"

extern char** environ;

namespace vantrel {
namespace {
namespace fs = std::filesystem;

TEST(SettingsUnderFire, EveryKillLeavesTheOldOrTheNewFolder) {
  const testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  const fs::path config = dir / settings_file_name;
  const std::string old_folder = "/old/旧 文件夹", new_folder = "/new/新 文件夹";
  ASSERT_TRUE(
      write_settings_file(config.string(), with_outdir(Json::object(), old_folder), Os::posix));
  std::string writer = SETTINGS_WRITER, path = config.string();
  char* argv[] = {writer.data(), path.data(), const_cast<char*>(old_folder.c_str()),
                  const_cast<char*>(new_folder.c_str()), nullptr};
  const auto holds = [&](const std::string& folder) {
    return initial_outdir(parse_settings(testing::read_text(config))) == folder;
  };
  // How long a writer takes to start and finish its second save here: much longer under a
  // sanitizer or on a loaded machine. The kills are spread over twice that, so that some land
  // during a write and some after one.
  pid_t pid = -1;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(::posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv, environ), 0);
  while (!holds(new_folder) &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(
      write_settings_file(config.string(), with_outdir(Json::object(), old_folder), Os::posix));
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, std::max(20000, static_cast<int>(2 * took)));
  // A kill that lands during a write, after the temporary file was made and before it took the
  // file's place, leaves that temporary file behind: the evidence that the kills tested writes.
  int mid_write = 0;
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(::posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

    const Json value = parse_settings(testing::read_text(config));
    ASSERT_FALSE(value.empty()) << "round " << round << ": " << testing::read_text(config);
    const std::string folder = initial_outdir(value);
    ASSERT_TRUE(folder == old_folder || folder == new_folder) << testing::read_text(config);
    bool left_one = false;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!is_temporary_for(entry.path().filename().string(), config.filename().string())) continue;
      left_one = true;
      fs::remove(entry.path());
    }
    mid_write += left_one;
  }
  std::cout << "[ stats    ] " << mid_write << " of 200 kills landed during a write\n";
  EXPECT_GT(mid_write, 0) << "no kill landed during a write: the test showed nothing";
}

// What killed saves leave behind is cleared by the next save that succeeds, once it is older than
// a minute; younger ones, which a running copy may still be writing, and other files stay, those
// whose names only begin like a temporary file's among them.
TEST(SettingsUnderFire, ASuccessfulSaveClearsTheLitterOfKilledSaves) {
  const testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  const std::string file(settings_file_name);
  const fs::path config = dir / file;
  const auto two_minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  const std::string old_names[] = {file + ".tmp-123-0", file + ".tmp-99999-7"};
  const std::string kept_names[] = {file + ".tmp-456-1", "other.json.tmp-1-1", file + ".bak"};
  const std::string foreign_names[] = {file + ".tmp-backup",  file + ".tmp-1",
                                       file + ".tmp-1-",      file + ".tmp--1",
                                       file + ".tmp-1-2.old", file + ".tmp-1-2-3"};
  for (const std::string& n : foreign_names) {
    std::ofstream(dir / n) << "mine";
    fs::last_write_time(dir / n, two_minutes_ago);
  }
  for (const std::string& n : old_names) {
    std::ofstream(dir / n) << "{";
    fs::last_write_time(dir / n, two_minutes_ago);
  }
  for (const std::string& n : kept_names) std::ofstream(dir / n) << "{";
  fs::last_write_time(dir / "other.json.tmp-1-1", two_minutes_ago);
  fs::create_directories(dir / (file + ".tmp-dir"));
  fs::last_write_time(dir / (file + ".tmp-dir"), two_minutes_ago);

  ASSERT_TRUE(write_settings_file(config.string(), with_outdir(Json::object(), "/a"), Os::posix));
  for (const std::string& n : old_names) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const std::string& n : kept_names) EXPECT_TRUE(fs::exists(dir / n)) << n;
  for (const std::string& n : foreign_names) EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_TRUE(fs::is_directory(dir / (file + ".tmp-dir")));
  EXPECT_EQ(initial_outdir(parse_settings(read_file(config.string()).value_or(""))), "/a");
}

}  // namespace
}  // namespace vantrel
