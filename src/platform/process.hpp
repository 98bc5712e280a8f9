// Starting child processes: with both output streams captured and waited for, or detached.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

enum class SearchPath { no, yes };

struct RunOptions {
  /// The argument vector; args[0] is the program.
  std::vector<std::string> args;
  /// yes: a program name without a folder is looked up by the system, as a shell would.
  /// no: it names a file relative to the working directory.
  SearchPath search = SearchPath::no;
};

enum class StartOutcome { started, not_found, failed };

struct RunResult {
  StartOutcome outcome = StartOutcome::failed;
  /// The system's description of a failed start, or of a failure while reading or waiting.
  std::string error;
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
  bool started = false;
  std::string error;  // the system's description when not started
};

/// Starts the program without waiting for it or capturing its output. The child is reaped later by
/// `reap_detached_children`.
DetachResult start_detached(const RunOptions& options);

/// Reaps detached children that have exited, without blocking. Returns how many are still running.
int reap_detached_children();

}  // namespace vantrel
