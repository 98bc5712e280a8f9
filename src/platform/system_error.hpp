// An error as the operating system reported it.
#pragma once

#include <string>

namespace vantrel {

struct SystemError {
  /// "errno" on POSIX systems, "WinError" for a Windows error code.
  std::string scheme;
  long code = 0;
  /// The system's own text for the code, in UTF-8 ("Permission denied").
  std::string message;
};

/// The error as the system states it: its message, then its scheme and code in parentheses
/// ("Permission denied (errno 13)").
inline std::string describe(const SystemError& e) {
  return e.message + " (" + e.scheme + " " + std::to_string(e.code) + ")";
}

}  // namespace vantrel
