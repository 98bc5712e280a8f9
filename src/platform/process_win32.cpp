#include <windows.h>

#include <exception>
#include <thread>
#include <vector>

#include "platform/handle.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/wide.hpp"
#include "platform/win_cmdline.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {
namespace {

bool is_not_found(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

// A "file not found" for a program whose file is there means that something it needs to start is
// missing (a library, or the loader for its kind of program): that is not the program not found.
RunFailureKind classify_not_found(const RunOptions& options, const std::wstring& app) {
  if (options.search == SearchPath::no) {
    return ::GetFileAttributesW(app.c_str()) != INVALID_FILE_ATTRIBUTES
               ? RunFailureKind::loader_missing
               : RunFailureKind::not_found;
  }
  wchar_t found[MAX_PATH];
  return ::SearchPathW(nullptr, app.c_str(), L".exe", MAX_PATH, found, nullptr) != 0
             ? RunFailureKind::loader_missing
             : RunFailureKind::not_found;
}

// A program whose file is there but whose loading failed (a library it needs is missing, or it is
// built for another kind of system) is started by CreateProcess all the same and ends at once with
// one of these statuses, before any of its own code ran. The equivalent system error code.
DWORD load_failure_error(DWORD exit_status) {
  switch (exit_status) {
    case 0xC0000135:  // STATUS_DLL_NOT_FOUND
      return ERROR_MOD_NOT_FOUND;
    case 0xC0000138:  // STATUS_ORDINAL_NOT_FOUND
      return ERROR_INVALID_ORDINAL;
    case 0xC0000139:  // STATUS_ENTRYPOINT_NOT_FOUND
      return ERROR_PROC_NOT_FOUND;
    case 0xC000007B:  // STATUS_INVALID_IMAGE_FORMAT
      return ERROR_BAD_EXE_FORMAT;
    default:
      return 0;
  }
}

// The standard output and error of a child, as the two ends its parent reads; the writing ends
// are inherited by the child.
struct Capture {
  Handle out_read, out_write, err_read, err_write;
};

Expected<Capture> make_capture() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Capture c;
  if (!::CreatePipe(c.out_read.out(), c.out_write.out(), &sa, 0) ||
      !::CreatePipe(c.err_read.out(), c.err_write.out(), &sa, 0))
    return Unexpected(windows_error(::GetLastError()));
  ::SetHandleInformation(c.out_read.get(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(c.err_read.get(), HANDLE_FLAG_INHERIT, 0);
  return c;
}

struct Child {
  Handle process, thread;
};

// Starts the child, its output captured where `capture` is given.
Expected<Child, RunFailure> start(const RunOptions& options, const Capture* capture) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (capture) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = capture->out_write.get();
    si.hStdError = capture->err_write.get();
  }
  std::wstring line = widen(join_windows_command_line(options.args));
  const std::wstring app = widen(options.args.at(0));
  // With no application name the system searches for the program; with one, the name is a file
  // relative to the working directory.
  const wchar_t* app_name = options.search == SearchPath::yes ? nullptr : app.c_str();
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (capture ? CREATE_NO_WINDOW : 0);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(app_name, line.data(), nullptr, nullptr, capture ? TRUE : FALSE, flags,
                        nullptr, nullptr, &si, &pi)) {
    const DWORD code = ::GetLastError();
    const RunFailureKind kind =
        is_not_found(code) ? classify_not_found(options, app) : RunFailureKind::start_failed;
    return Unexpected(RunFailure{kind, windows_error(code)});
  }
  return Child{Handle(pi.hProcess), Handle(pi.hThread)};
}

/// Reads the pipe to its end. Returns 0, or the error code of a failed read, taken on the thread
/// that read.
DWORD drain_one(HANDLE pipe, std::string& sink) {
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(pipe, buf, sizeof buf, &got, nullptr)) {
      const DWORD code = ::GetLastError();
      return code == ERROR_BROKEN_PIPE ? 0 : code;  // a broken pipe: the child closed its end
    }
    if (got == 0) return 0;
    sink.append(buf, got);
  }
}

// Anonymous pipes cannot be polled: standard error is drained on a helper thread while this one
// drains standard output, so a child writing much to either never stalls. A drain that throws
// (memory exhausted) ends the child, so that the other drain reaches the end of its pipe; the
// exception is then thrown here. A thread that cannot be started throws at once.
Expected<void> drain(const Capture& capture, HANDLE process, Finished& into) {
  DWORD err_failure = 0;
  std::exception_ptr err_thrown, out_thrown;
  std::thread err_reader([&] {
    try {
      err_failure = drain_one(capture.err_read.get(), into.err);
    } catch (...) {
      err_thrown = std::current_exception();
      ::TerminateProcess(process, 1);
    }
  });
  DWORD out_failure = 0;
  try {
    out_failure = drain_one(capture.out_read.get(), into.out);
  } catch (...) {
    out_thrown = std::current_exception();
    ::TerminateProcess(process, 1);
  }
  err_reader.join();
  if (out_thrown) std::rethrow_exception(out_thrown);
  if (err_thrown) std::rethrow_exception(err_thrown);
  if (out_failure != 0 || err_failure != 0)
    return Unexpected(windows_error(out_failure != 0 ? out_failure : err_failure));
  return {};
}

// The child's exit status, once it has exited.
Expected<DWORD> wait_for(HANDLE process) {
  if (::WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0)
    return Unexpected(windows_error(::GetLastError()));
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  return code;
}

// Ends and waits for a child that is still owned when the scope ends, so that a failure while its
// output is gathered leaves no process behind.
class ChildGuard {
 public:
  explicit ChildGuard(HANDLE process) : process_(process) {}
  ~ChildGuard() {
    if (!process_) return;
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, INFINITE);
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  void release() { process_ = nullptr; }

 private:
  HANDLE process_;
};

}  // namespace

Expected<Finished, RunFailure> run_captured(const RunOptions& options) {
  Expected<Capture> capture = make_capture();
  if (!capture) return Unexpected(RunFailure{RunFailureKind::start_failed, capture.error()});
  const Expected<Child, RunFailure> child = start(options, &*capture);
  if (!child) return Unexpected(child.error());
  ChildGuard guard(child->process.get());
  // The child holds the writing ends now; the pipes end when it closes them.
  capture->out_write.reset();
  capture->err_write.reset();
  Finished finished;
  const Expected<void> drained = drain(*capture, child->process.get(), finished);
  const Expected<DWORD> status = wait_for(child->process.get());
  guard.release();
  if (!drained) return Unexpected(RunFailure{RunFailureKind::wait_failed, drained.error()});
  if (!status) return Unexpected(RunFailure{RunFailureKind::wait_failed, status.error()});
  if (const DWORD load_error = load_failure_error(*status);
      load_error != 0 && finished.out.empty() && finished.err.empty())
    return Unexpected(RunFailure{RunFailureKind::loader_missing, windows_error(load_error)});
  finished.exit_code = static_cast<int>(*status);
  return finished;
}

Expected<void, RunFailure> start_detached(const RunOptions& options) {
  const Expected<Child, RunFailure> child = start(options, nullptr);
  if (!child) return Unexpected(child.error());
  return {};  // its handles close here; the child runs on
}

int reap_detached_children() {
  return 0;  // Windows keeps no zombies once handles are closed.
}

}  // namespace vantrel
