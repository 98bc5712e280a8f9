// A process killed while it saves never leaves a settings file that is broken or half written.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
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

// A process started and ended: its number names no running process (until the system gives it
// to another, which takes far longer than a test).
pid_t ended_process() {
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>("true"), nullptr};
  if (::posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) != 0) return -1;
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// What a save that was killed leaves behind, named for its machine and its process, is cleared by
// the next save that succeeds once that process has ended, however young it is. A leftover named
// for a process of this machine that runs (another copy of the program may be writing it) stays.
// One that another machine or another boot made (a folder shared over a network) stays until it
// is a day old: whether its process runs cannot be seen from here. One named for this very
// process was made by an earlier process of the same number: it goes, and a save whose first name
// it holds takes the next one. Other files stay, those whose names only begin like a temporary
// file's among them.
TEST(SettingsUnderFire, TheNextSaveClearsWhatAKilledSaveLeftAndNothingElse) {
  const testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  const std::string file(settings_file_name);
  const fs::path config = dir / file;
  const auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      if (is_temporary_for(entry.path().filename().string(), file))
        names.push_back(entry.path().filename().string());
    return names;
  };

  // A writer killed during a save, until one kill lands in the middle of one.
  std::string writer = SETTINGS_WRITER, path = config.string();
  const std::string a = "/a", b = "/b";
  char* argv[] = {writer.data(), path.data(), const_cast<char*>(a.c_str()),
                  const_cast<char*>(b.c_str()), nullptr};
  // How long a writer takes to start and make its first save here (much longer under a sanitizer
  // or on a loaded machine): the kills are spread over twice that.
  pid_t first = -1;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(::posix_spawn(&first, writer.c_str(), nullptr, nullptr, argv, environ), 0);
  while (!fs::exists(config) &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  for (const std::string& name : leftovers()) fs::remove(dir / name);
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> delay_us(0, std::max(20000, static_cast<int>(2 * took)));
  std::vector<std::string> left;
  for (int round = 0; round < 500 && left.empty(); ++round) {
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    left = leftovers();
  }
  ASSERT_EQ(left.size(), 1u) << "no kill landed during a save";
  std::cout << "[ left     ] " << left[0] << "\n";

  // Leftovers of processes that run here: a child that waits; of other machines and boots, young
  // whatever their numbers; and names whose numbers no process has, of which nothing is known.
  const std::string here = machine_tag(machine_identity());
  const std::string elsewhere = machine_tag("another host\nits boot"),
                    rebooted = machine_identity() + "\nthe boot before";
  pid_t waiting = -1;
  char* sleep_argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  ASSERT_EQ(::posix_spawnp(&waiting, "sleep", nullptr, nullptr, sleep_argv, environ), 0);
  const pid_t ended = ended_process();
  ASSERT_GT(ended, 0);
  const auto own = static_cast<unsigned long>(::getpid());
  const std::string running[] = {
      temporary_for(file, here, static_cast<unsigned long>(waiting), 0),
      temporary_for(file, elsewhere, static_cast<unsigned long>(ended), 1),
      temporary_for(file, machine_tag(rebooted), own, 2),
      file + ".tmp-" + std::to_string(ended) + "-3",
      file + ".tmp-0-0",
      file + ".tmp-99999999999999999999999-1"};
  // This machine's, whose processes have ended; this process's own number, at the counts its
  // next saves would take first; and other machines' and the older form's, two days old.
  std::vector<std::string> stale = {
      temporary_for(file, here, static_cast<unsigned long>(ended), 5)};
  for (unsigned long count = 0; count < 100; ++count)
    stale.push_back(temporary_for(file, here, own, count));
  const std::string old[] = {temporary_for(file, elsewhere, static_cast<unsigned long>(waiting), 7),
                             temporary_for(file, machine_tag(rebooted), own, 8),
                             file + ".tmp-" + std::to_string(waiting) + "-9"};
  const std::string foreign[] = {file + ".tmp-backup",
                                 file + ".tmp-1",
                                 file + ".tmp-1-",
                                 file + ".tmp--1",
                                 file + ".tmp-1-2.old",
                                 file + ".tmp-1-2-3",
                                 "other.json" + stale[0].substr(file.size()),
                                 file + ".bak"};
  for (const std::string& n : running) std::ofstream(dir / n) << "{";
  for (const std::string& n : foreign) std::ofstream(dir / n) << "mine";
  for (const std::string& n : stale) std::ofstream(dir / n) << "{";
  for (const std::string& n : old) {
    std::ofstream(dir / n) << "{";
    fs::last_write_time(dir / n, fs::file_time_type::clock::now() - std::chrono::hours(48));
  }
  // A folder of a leftover's name is no leftover, however old.
  const std::string folder = temporary_for(file, here, static_cast<unsigned long>(ended), 6);
  fs::create_directories(dir / folder);
  const std::string old_folder = temporary_for(file, elsewhere, 1, 6);
  fs::create_directories(dir / old_folder);
  fs::last_write_time(dir / old_folder, fs::file_time_type::clock::now() - std::chrono::hours(48));

  ASSERT_TRUE(write_settings_file(config.string(), with_outdir(Json::object(), "/c"), Os::posix));
  EXPECT_FALSE(fs::exists(dir / left[0])) << "the killed save's leftover stayed";
  for (const std::string& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const std::string& n : old) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const std::string& n : running) EXPECT_TRUE(fs::exists(dir / n)) << n;
  for (const std::string& n : foreign) EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_TRUE(fs::is_directory(dir / folder));
  EXPECT_TRUE(fs::is_directory(dir / old_folder));
  EXPECT_EQ(initial_outdir(parse_settings(read_file(config.string()).value_or(""))), "/c");
  ::kill(waiting, SIGKILL);
  ::waitpid(waiting, nullptr, 0);
}

}  // namespace
}  // namespace vantrel
