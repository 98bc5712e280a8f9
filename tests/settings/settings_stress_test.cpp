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

#include "settings/settings.hpp"

extern char** environ;

namespace vantrel {
namespace {
namespace fs = std::filesystem;

TEST(SettingsUnderFire, EveryKillLeavesTheOldOrTheNewFolder) {
  const fs::path dir = fs::temp_directory_path() / ("vantrel_fire_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path config = dir / "vantrel_gui_config.json";
  const std::string old_folder = "/old/旧 文件夹", new_folder = "/new/新 文件夹";
  ASSERT_TRUE(
      write_settings_file(config.string(), with_outdir(Json::object(), old_folder), Os::posix));
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  int saw_old = 0, saw_new = 0;
  for (int round = 0; round < 200; ++round) {
    std::string writer = SETTINGS_WRITER, path = config.string();
    char* argv[] = {writer.data(), path.data(), const_cast<char*>(old_folder.c_str()),
                    const_cast<char*>(new_folder.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

    std::ifstream in(config, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const Json value = parse_settings(bytes.str());
    ASSERT_FALSE(value.empty()) << "round " << round << ": " << bytes.str();
    const std::string folder = initial_outdir(value);
    ASSERT_TRUE(folder == old_folder || folder == new_folder) << bytes.str();
    (folder == old_folder ? saw_old : saw_new)++;
  }
  std::cout << "[ stats    ] old " << saw_old << ", new " << saw_new << " of 200 kills\n";
  // Both must have been seen: kills that landed during a write (the old folder still there) and
  // writes that completed (the new one). Otherwise the test showed nothing.
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantrel
