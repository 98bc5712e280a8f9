// Starting child processes: with both output streams captured and waited for, or detached.
#pragma once

#include <string>
#include <vector>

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

enum class StartOutcome {
  started,
  /// The program's file, or a folder on the way to it, does not exist.
  not_found,
  /// The program's file exists, but the system reported a file missing when it tried to start
  /// it: the interpreter its first line names, or the loader or a library it is built for.
  loader_missing,
  /// Any other refusal: no permission, not a program, a folder, no resources.
  failed,
};

struct RunResult {
  StartOutcome outcome = StartOutcome::failed;
  /// What the system reported for a start that did not happen, or for a failure while reading
  /// the output or waiting (see `wait_failed`).
  SystemError error;
  int exit_code = -1;
  std::string out;  // raw bytes of standard output
  std::string err;  // raw bytes of standard error
  /// True when the child ran but reading its output or waiting for it failed (see `error`).
  bool wait_failed = false;
};

/// Runs the program in the current working directory and environment, drains both pipes together
/// and waits for it to exit. Never throws for a failed start: see `outcome`.
RunResult run_captured(const RunOptions& options);

struct DetachResult {
  StartOutcome outcome = StartOutcome::failed;
  SystemError error;  // what the system reported when not started
  bool started() const { return outcome == StartOutcome::started; }
};

/// Starts the program without waiting for it or capturing its output. The child is reaped later by
/// `reap_detached_children`.
DetachResult start_detached(const RunOptions& options);

/// Reaps detached children that have exited, without blocking. Returns how many are still running.
int reap_detached_children();

}  // namespace vantrel
