#include <windows.h>

#include <exception>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/wide.hpp"
#include "platform/win_cmdline.hpp"
#include "platform/windows_error.hpp"

namespace vantrel {
namespace {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  HANDLE* out() {
    reset();
    return &h_;
  }
  void reset() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

bool is_not_found(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

// A "file not found" for a program whose file is there means that something it needs to start is
// missing (a library, or the loader for its kind of program): that is not the program not found.
StartOutcome classify_not_found(const RunOptions& options, const std::wstring& app) {
  if (options.search == SearchPath::no) {
    return ::GetFileAttributesW(app.c_str()) != INVALID_FILE_ATTRIBUTES
               ? StartOutcome::loader_missing
               : StartOutcome::not_found;
  }
  wchar_t found[MAX_PATH];
  return ::SearchPathW(nullptr, app.c_str(), L".exe", MAX_PATH, found, nullptr) != 0
             ? StartOutcome::loader_missing
             : StartOutcome::not_found;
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

/// Reads the pipe to its end. Returns 0, or the error code of a failed read, taken on the thread
/// that read.
DWORD drain(HANDLE pipe, std::string& sink) {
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

struct Started {
  StartOutcome outcome = StartOutcome::failed;
  SystemError error;
  PROCESS_INFORMATION pi{};
};

Started create(const RunOptions& options, STARTUPINFOW* si, BOOL inherit, DWORD flags) {
  Started s;
  std::wstring line = widen(join_windows_command_line(options.args));
  const std::wstring app = widen(options.args.at(0));
  // With no application name the system searches for the program; with one, the name is a file
  // relative to the working directory.
  const wchar_t* app_name = options.search == SearchPath::yes ? nullptr : app.c_str();
  if (!::CreateProcessW(app_name, line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                        si, &s.pi)) {
    const DWORD code = ::GetLastError();
    s.outcome = is_not_found(code) ? classify_not_found(options, app) : StartOutcome::failed;
    s.error = windows_error(code);
    return s;
  }
  s.outcome = StartOutcome::started;
  return s;
}

}  // namespace

RunResult run_captured(const RunOptions& options) {
  RunResult result;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write;
  if (!::CreatePipe(out_read.out(), out_write.out(), &sa, 0) ||
      !::CreatePipe(err_read.out(), err_write.out(), &sa, 0)) {
    result.error = windows_error(::GetLastError());
    return result;
  }
  ::SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out_write.get();
  si.hStdError = err_write.get();
  Started s = create(options, &si, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT);
  result.outcome = s.outcome;
  if (s.outcome != StartOutcome::started) {
    result.error = s.error;
    return result;
  }
  Handle process(s.pi.hProcess), thread(s.pi.hThread);
  ChildGuard child(process.get());
  out_write.reset();
  err_write.reset();

  // Anonymous pipes cannot be polled: standard error is drained on a helper thread while this
  // one drains standard output, so a child writing much to either never stalls. A drain that
  // throws (memory exhausted) ends the child, so that the other drain reaches the end of its
  // pipe; the exception is then thrown here. A thread that cannot be started throws at once.
  DWORD err_failure = 0;
  std::exception_ptr err_thrown, out_thrown;
  std::thread err_reader([&] {
    try {
      err_failure = drain(err_read.get(), result.err);
    } catch (...) {
      err_thrown = std::current_exception();
      ::TerminateProcess(process.get(), 1);
    }
  });
  DWORD out_failure = 0;
  try {
    out_failure = drain(out_read.get(), result.out);
  } catch (...) {
    out_thrown = std::current_exception();
    ::TerminateProcess(process.get(), 1);
  }
  err_reader.join();
  if (out_thrown) std::rethrow_exception(out_thrown);
  if (err_thrown) std::rethrow_exception(err_thrown);
  if (out_failure != 0 || err_failure != 0) {
    result.wait_failed = true;
    result.error = windows_error(out_failure != 0 ? out_failure : err_failure);
  }
  const DWORD waited = ::WaitForSingleObject(process.get(), INFINITE);
  child.release();
  if (waited != WAIT_OBJECT_0) {
    result.wait_failed = true;
    result.error = windows_error(::GetLastError());
    return result;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  result.exit_code = static_cast<int>(code);
  if (const DWORD load_error = load_failure_error(code);
      load_error != 0 && result.out.empty() && result.err.empty()) {
    result.outcome = StartOutcome::loader_missing;
    result.error = windows_error(load_error);
  }
  return result;
}

DetachResult start_detached(const RunOptions& options) {
  DetachResult result;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  Started s = create(options, &si, FALSE, CREATE_UNICODE_ENVIRONMENT);
  result.outcome = s.outcome;
  if (s.outcome != StartOutcome::started) {
    result.error = s.error;
    return result;
  }
  ::CloseHandle(s.pi.hThread);
  ::CloseHandle(s.pi.hProcess);
  return result;
}

int reap_detached_children() {
  return 0;
}  // Windows keeps no zombies once handles are closed.

}  // namespace vantrel
