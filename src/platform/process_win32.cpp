#include <windows.h>
// objbase.h needs the types of windows.h.
#include <objbase.h>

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

thread_local int child_waits = 0;

// Counts this thread as waiting for a child while it does.
class ChildWait {
 public:
  ChildWait() { ++child_waits; }
  ~ChildWait() { --child_waits; }
  ChildWait(const ChildWait&) = delete;
  ChildWait& operator=(const ChildWait&) = delete;
};

// Waits for the handle to be signalled. The window's thread is an OLE drop target: a drag over the
// window from another program calls into it, and the source (Explorer) waits for the answer. COM's
// own wait answers those calls meanwhile, and dispatches no input: no click or key reaches the
// window. A thread without COM waits plainly. Returns 0, or the error code of a failed wait.
DWORD wait_answering_calls(HANDLE handle) {
  DWORD index = 0;
  const HRESULT waited =
      ::CoWaitForMultipleHandles(COWAIT_DISPATCH_CALLS, INFINITE, 1, &handle, &index);
  if (waited == S_OK) return 0;
  if (waited != CO_E_NOTINITIALIZED) return static_cast<DWORD>(HRESULT_CODE(waited));
  return ::WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 ? 0 : ::GetLastError();
}

// Anonymous pipes cannot be polled: each is drained on a helper thread of its own, so a child
// writing much to either never stalls, while this thread waits for both. A drain that throws
// (memory exhausted) ends the child, so that the other drain reaches the end of its pipe; the
// exception is then thrown here. A thread that cannot be started throws at once.
Expected<void> drain(const Capture& capture, HANDLE process, Finished& into) {
  struct Drain {
    Drain(HANDLE p, std::string& s)
        : pipe(p), sink(s), done(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    HANDLE pipe;
    std::string& sink;
    Handle done;
    DWORD failure = 0;
    std::exception_ptr thrown;
  };
  Drain drains[] = {{capture.out_read.get(), into.out}, {capture.err_read.get(), into.err}};
  for (const Drain& d : drains)
    if (!d.done.valid()) return Unexpected(windows_error(::GetLastError()));
  std::vector<std::thread> readers;
  for (Drain& d : drains) {
    readers.emplace_back([&d, process] {
      try {
        d.failure = drain_one(d.pipe, d.sink);
      } catch (...) {
        d.thrown = std::current_exception();
        ::TerminateProcess(process, 1);
      }
      ::SetEvent(d.done.get());
    });
  }
  DWORD wait_failure = 0;
  {
    const ChildWait waiting;
    for (const Drain& d : drains)
      if (const DWORD failed = wait_answering_calls(d.done.get()); failed != 0 && wait_failure == 0)
        wait_failure = failed;
  }
  for (std::thread& reader : readers) reader.join();
  for (const Drain& d : drains)
    if (d.thrown) std::rethrow_exception(d.thrown);
  for (const Drain& d : drains)
    if (d.failure != 0) return Unexpected(windows_error(d.failure));
  if (wait_failure != 0) return Unexpected(windows_error(wait_failure));
  return {};
}

// The child's exit status, once it has exited.
Expected<DWORD> wait_for(HANDLE process) {
  const ChildWait waiting;
  if (const DWORD failed = wait_answering_calls(process); failed != 0)
    return Unexpected(windows_error(failed));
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

bool waiting_for_child() {
  return child_waits > 0;
}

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
