#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/path_rules.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

extern char** environ;

namespace vantrel {
namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

// pipe2 is not on every system this serves (macOS has none); the program starts children from
// its one thread only, so setting close-on-exec right after is as good.
bool make_pipe(Pipe& p, SystemError& error) {
  int fds[2];
  if (::pipe(fds) != 0) {
    error = errno_error(errno);
    return false;
  }
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  for (const int fd : fds) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
      error = errno_error(errno);
      return false;
    }
  }
  return true;
}

class FileActions {
 public:
  FileActions() : init_error_(::posix_spawn_file_actions_init(&fa_)) {}
  ~FileActions() {
    if (init_error_ == 0) ::posix_spawn_file_actions_destroy(&fa_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  /// 0, or the error number with which setting up the actions failed.
  int init_error() const { return init_error_; }
  posix_spawn_file_actions_t* get() { return &fa_; }

 private:
  posix_spawn_file_actions_t fa_;
  int init_error_;
};

// The arguments as the system takes them: in the locale's encoding (see `native_text`).
std::vector<std::string> native_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const std::string& a : args) out.push_back(native_text(a));
  return out;
}

std::vector<char*> make_argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// posix_spawnp searches PATH for a name without a slash; a name that was found as a file in the
// working directory must be run as that file instead.
int spawn(const RunOptions& options, posix_spawn_file_actions_t* fa, pid_t& pid) {
  std::vector<std::string> args = native_args(options.args);
  std::vector<char*> argv = make_argv(args);
  const std::string& program = args.at(0);
  if (options.search == SearchPath::yes)
    return ::posix_spawnp(&pid, program.c_str(), fa, nullptr, argv.data(), environ);
  const std::string path = program.find('/') == std::string::npos ? "./" + program : program;
  return ::posix_spawn(&pid, path.c_str(), fa, nullptr, argv.data(), environ);
}

bool names_a_file(const std::string& native_path) {
  struct stat st {};
  return ::stat(native_path.c_str(), &st) == 0;
}

// The system says ENOENT both when the program's file does not exist and when the file exists but
// the interpreter its "#!" line names, or the loader it is built for, does not. Only the first is
// "not found".
StartOutcome classify_enoent(const RunOptions& options) {
  const std::string program = native_text(options.args.at(0));
  if (options.search == SearchPath::no || has_separator(program, Os::posix)) {
    const std::string path = has_separator(program, Os::posix) ? program : "./" + program;
    return names_a_file(path) ? StartOutcome::loader_missing : StartOutcome::not_found;
  }
  // The system's own default when PATH is not set.
  const char* list = std::getenv("PATH");
  for (const std::string& entry : split_search_path(list ? list : "/bin:/usr/bin", Os::posix)) {
    const std::string candidate = join_path(entry.empty() ? "." : entry, program, Os::posix);
    if (names_a_file(candidate)) return StartOutcome::loader_missing;
  }
  return StartOutcome::not_found;
}

StartOutcome classify_start_failure(int rc, const RunOptions& options) {
  return rc == ENOENT ? classify_enoent(options) : StartOutcome::failed;
}

// Kills and reaps a child that is still owned when the scope ends: whatever ended the wait early
// (memory exhausted while the output is gathered, say) leaves no process behind.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  /// The child has been waited for.
  void release() { pid_ = -1; }

 private:
  pid_t pid_;
};

std::vector<pid_t>& detached_children() {
  static std::vector<pid_t> children;
  return children;
}

}  // namespace

RunResult run_captured(const RunOptions& options) {
  RunResult result;
  Pipe out_pipe, err_pipe;
  if (!make_pipe(out_pipe, result.error) || !make_pipe(err_pipe, result.error)) return result;

  FileActions fa;
  if (const int rc = fa.init_error()) {
    result.error = errno_error(rc);
    return result;
  }
  for (const auto& [from, to] : {std::pair{out_pipe.write.get(), STDOUT_FILENO},
                                 std::pair{err_pipe.write.get(), STDERR_FILENO}}) {
    if (const int rc = ::posix_spawn_file_actions_adddup2(fa.get(), from, to)) {
      result.error = errno_error(rc);
      return result;
    }
  }

  pid_t pid = -1;
  const int rc = spawn(options, fa.get(), pid);
  if (rc != 0) {
    result.outcome = classify_start_failure(rc, options);
    result.error = errno_error(rc);
    return result;
  }
  result.outcome = StartOutcome::started;
  ChildGuard child(pid);
  out_pipe.write.reset();
  err_pipe.write.reset();

  // Drain both pipes together so that a child writing much to either never blocks on a full pipe.
  std::array<char, 65536> buf;
  std::array<pollfd, 2> fds{pollfd{out_pipe.read.get(), POLLIN, 0},
                            pollfd{err_pipe.read.get(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    const int n = ::poll(fds.data(), fds.size(), -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.wait_failed = true;
      result.error = errno_error(errno);
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buf.data(), buf.size());
      if (got > 0) {
        sinks[i]->append(buf.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        if (got < 0 && errno != EAGAIN) {
          result.wait_failed = true;
          result.error = errno_error(errno);
        }
        fds[i].fd = -1;  // pollfd with a negative fd is skipped
        --open_count;
      }
    }
  }
  out_pipe.read.reset();
  err_pipe.read.reset();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      child.release();  // not our child to reap any more
      result.wait_failed = true;
      result.error = errno_error(errno);
      return result;
    }
  }
  child.release();
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_code = 128 + WTERMSIG(status);
  }
  return result;
}

DetachResult start_detached(const RunOptions& options) {
  DetachResult result;
  pid_t pid = -1;
  const int rc = spawn(options, nullptr, pid);
  if (rc != 0) {
    result.outcome = classify_start_failure(rc, options);
    result.error = errno_error(rc);
    return result;
  }
  detached_children().push_back(pid);
  result.outcome = StartOutcome::started;
  return result;
}

int reap_detached_children() {
  auto& children = detached_children();
  std::erase_if(children, [](pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
  return static_cast<int>(children.size());
}

}  // namespace vantrel
