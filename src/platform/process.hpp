// Starting child processes: with both output streams captured and waited for, or detached.
#pragma once

#include <string>
#include <vector>

#include "platform/expected.hpp"
#include "platform/system_error.hpp"

namespace vantrel {

enum class SearchPath { no, yes };

struct RunOptions {
  /// The argument vector; args[0] is the program.
  std::vector<std::string> args;
  /// yes: a program name without a folder is looked up by the system, as a shell would.
  /// no: it names a file relative to the working directory.
  SearchPath search = SearchPath::no;
};

/// Why a child could not be run to its end.
enum class RunFailureKind {
  /// The program's file, or a folder on the way to it, does not exist.
  not_found,
  /// The program's file exists, but the system reported a file missing when it tried to start
  /// it: the interpreter its first line names, or the loader or a library it is built for.
  loader_missing,
  /// Any other refusal to start: no permission, not a program, a folder, no resources.
  start_failed,
  /// The child ran, but reading its output or waiting for it failed.
  wait_failed,
};

struct RunFailure {
  RunFailureKind kind = RunFailureKind::start_failed;
  /// What the system reported.
  SystemError error;
};

/// A child that ran to its end.
struct Finished {
  /// The exit status; 128 + the signal's number for a child that a signal ended (POSIX).
  int exit_code = -1;
  std::string out;  // raw bytes of standard output
  std::string err;  // raw bytes of standard error
};

/// Runs the program in the current working directory and environment, with the signal
/// dispositions and mask a new program expects (all default, none blocked), drains both pipes
/// together and waits for it to exit. Throws only what gathering the output throws (memory
/// exhausted, a thread that cannot be started); the child is then ended and reaped.
Expected<Finished, RunFailure> run_captured(const RunOptions& options);

/// Windows: whether this thread is inside `run_captured`, waiting for its child. Calls that other
/// programs make into the thread meanwhile (an OLE drag over the window) are answered there, and
/// answer at once that nothing is taken.
bool waiting_for_child();

/// Starts the program like `run_captured` does, without waiting for it or capturing its output.
/// The child is reaped later by `reap_detached_children`.
Expected<void, RunFailure> start_detached(const RunOptions& options);

/// Reaps detached children that have exited, without blocking. Returns how many are still running.
int reap_detached_children();

}  // namespace vantrel
