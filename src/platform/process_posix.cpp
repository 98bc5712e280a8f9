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
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.hpp"
#include "platform/path_rules.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

extern char** environ;

namespace vantrel {
namespace {

struct Pipe {
  Fd read, write;
};

// pipe2 is not on every system this serves (macOS has none); the program starts children from
// its one thread only, so setting close-on-exec right after is as good.
Expected<Pipe> make_pipe() {
  int fds[2];
  if (::pipe(fds) != 0) return Unexpected(errno_error(errno));
  Pipe p{Fd(fds[0]), Fd(fds[1])};
  for (const int fd : fds)
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return Unexpected(errno_error(errno));
  return p;
}

// The standard output and error of a child, as the two ends its parent reads.
struct Capture {
  Pipe out, err;
};

Expected<Capture> make_capture() {
  Expected<Pipe> out = make_pipe();
  if (!out) return Unexpected(out.error());
  Expected<Pipe> err = make_pipe();
  if (!err) return Unexpected(err.error());
  return Capture{std::move(*out), std::move(*err)};
}

// What a new program is started with besides its arguments: the capture's pipes as its standard
// output and error, and default signal dispositions with nothing blocked. The toolkit ignores
// SIGPIPE, and an ignored signal would otherwise stay ignored across exec, in the child and in
// everything it starts in turn.
class SpawnSetup {
 public:
  SpawnSetup() {
    error_ = ::posix_spawnattr_init(&attr_);
    attr_ready_ = error_ == 0;
    if (!error_) error_ = ::posix_spawn_file_actions_init(&actions_);
    actions_ready_ = attr_ready_ && error_ == 0;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (!error_) error_ = ::posix_spawnattr_setsigdefault(&attr_, &all);
    if (!error_) error_ = ::posix_spawnattr_setsigmask(&attr_, &none);
    if (!error_)
      error_ = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    if (actions_ready_) ::posix_spawn_file_actions_destroy(&actions_);
    if (attr_ready_) ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  void capture_into(const Capture& capture) {
    if (!error_)
      error_ =
          ::posix_spawn_file_actions_adddup2(&actions_, capture.out.write.get(), STDOUT_FILENO);
    if (!error_)
      error_ =
          ::posix_spawn_file_actions_adddup2(&actions_, capture.err.write.get(), STDERR_FILENO);
  }
  /// 0, or the error number with which setting up failed.
  int error() const { return error_; }
  const posix_spawnattr_t* attr() const { return &attr_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
  bool attr_ready_ = false, actions_ready_ = false;
  int error_ = 0;
};

// The arguments as the system takes them: in the locale's encoding (see `native_text`).
std::vector<std::string> native_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const std::string& a : args) out.push_back(native_text(a));
  return out;
}

bool names_a_file(const std::string& native_path) {
  struct stat st {};
  return ::stat(native_path.c_str(), &st) == 0;
}

// The system says ENOENT both when the program's file does not exist and when the file exists but
// the interpreter its "#!" line names, or the loader it is built for, does not. Only the first is
// "not found".
RunFailureKind classify_enoent(const RunOptions& options) {
  const std::string program = native_text(options.args.at(0));
  if (options.search == SearchPath::no || has_separator(program, Os::posix)) {
    const std::string path = has_separator(program, Os::posix) ? program : "./" + program;
    return names_a_file(path) ? RunFailureKind::loader_missing : RunFailureKind::not_found;
  }
  // The system's own default when PATH is not set.
  const char* list = std::getenv("PATH");
  for (const std::string& entry : split_search_path(list ? list : "/bin:/usr/bin", Os::posix)) {
    const std::string candidate = join_path(entry.empty() ? "." : entry, program, Os::posix);
    if (names_a_file(candidate)) return RunFailureKind::loader_missing;
  }
  return RunFailureKind::not_found;
}

// Starts the child, its output captured where `capture` is given. posix_spawnp searches PATH for
// a name without a slash; a name that was found as a file in the working directory must be run as
// that file instead.
Expected<pid_t, RunFailure> start(const RunOptions& options, const Capture* capture) {
  SpawnSetup setup;
  if (capture) setup.capture_into(*capture);
  if (setup.error())
    return Unexpected(RunFailure{RunFailureKind::start_failed, errno_error(setup.error())});
  std::vector<std::string> args = native_args(options.args);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string& program = args.at(0);
  pid_t pid = -1;
  int rc = 0;
  if (options.search == SearchPath::yes) {
    rc = ::posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
  } else {
    const std::string path = program.find('/') == std::string::npos ? "./" + program : program;
    rc = ::posix_spawn(&pid, path.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
  }
  if (rc == 0) return pid;
  const RunFailureKind kind =
      rc == ENOENT ? classify_enoent(options) : RunFailureKind::start_failed;
  return Unexpected(RunFailure{kind, errno_error(rc)});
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

// Reads both pipes together to their ends, so that a child writing much to either never blocks
// on a full pipe.
Expected<void> drain(Fd out, Fd err, Finished& into) {
  std::array<char, 65536> buf;
  std::array<pollfd, 2> fds{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
  const std::array<std::string*, 2> sinks{&into.out, &into.err};
  std::optional<SystemError> failure;
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return Unexpected(errno_error(errno));
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buf.data(), buf.size());
      if (got > 0) {
        sinks[i]->append(buf.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        if (got < 0 && errno != EAGAIN && !failure) failure = errno_error(errno);
        fds[i].fd = -1;  // pollfd with a negative fd is skipped
        --open_count;
      }
    }
  }
  if (failure) return Unexpected(*failure);
  return {};
}

// The child's exit status, once it has exited.
Expected<int> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return Unexpected(errno_error(errno));
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<pid_t>& detached_children() {
  static std::vector<pid_t> children;
  return children;
}

}  // namespace

Expected<Finished, RunFailure> run_captured(const RunOptions& options) {
  Expected<Capture> capture = make_capture();
  if (!capture) return Unexpected(RunFailure{RunFailureKind::start_failed, capture.error()});
  const Expected<pid_t, RunFailure> pid = start(options, &*capture);
  if (!pid) return Unexpected(pid.error());
  ChildGuard child(*pid);
  // The child holds the writing ends now; the pipes end when it closes them.
  capture->out.write.reset();
  capture->err.write.reset();
  Finished finished;
  const Expected<void> drained =
      drain(std::move(capture->out.read), std::move(capture->err.read), finished);
  const Expected<int> status = wait_for(*pid);
  child.release();  // reaped, or not this program's child to reap any more
  if (!drained) return Unexpected(RunFailure{RunFailureKind::wait_failed, drained.error()});
  if (!status) return Unexpected(RunFailure{RunFailureKind::wait_failed, status.error()});
  finished.exit_code = *status;
  return finished;
}

Expected<void, RunFailure> start_detached(const RunOptions& options) {
  const Expected<pid_t, RunFailure> pid = start(options, nullptr);
  if (!pid) return Unexpected(pid.error());
  detached_children().push_back(*pid);
  return {};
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
