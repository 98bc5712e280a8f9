// An X server of the test's own (Xvfb), so that no test touches a display it did not start.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vantrel::testing {

// An Xvfb server of the test's own; it tells its display number once it is ready.
class XServer {
 public:
  enum class Ends {
    /// When this object ends it. Resources set before a window connects survive the setter
    /// leaving (no reset when the last client goes).
    with_this_object,
    /// Also when its last client leaves: a test process holding a connection for its whole life
    /// takes the server with it however it ends.
    with_its_last_client,
  };
  /// A screen of `width` x `height` pixels at `dpi` dots per inch.
  explicit XServer(int dpi, int width = 2400, int height = 1400,
                   Ends ends = Ends::with_this_object) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The reading end first: it may be descriptor 3 itself.
    ::posix_spawn_file_actions_addclose(&actions, ready[0]);
    ::posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    // Its messages would hold the test's output open; the test reports what matters.
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb",
                                     "-displayfd",
                                     "3",
                                     "-nolisten",
                                     "tcp",
                                     ends == Ends::with_this_object ? "-noreset" : "-terminate",
                                     "-screen",
                                     "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-dpi",
                                     std::to_string(dpi)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool started =
        ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    std::string number;
    char c;
    while (started && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (!started) pid_ = -1;
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  /// ":N", or "" when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace vantrel::testing
