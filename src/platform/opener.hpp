// Showing a folder in the desktop's file manager.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.hpp"
#include "platform/system_error.hpp"

namespace vantrel {

enum class Desktop { windows, macos, other };

#if defined(_WIN32)
inline constexpr Desktop host_desktop = Desktop::windows;
#elif defined(__APPLE__)
inline constexpr Desktop host_desktop = Desktop::macos;
#else
inline constexpr Desktop host_desktop = Desktop::other;
#endif

/// The argument vector that opens `folder` with "open" (macOS) or "xdg-open" (elsewhere). A folder
/// that begins with "-" is passed as "./-name", so that it reaches the opener as a folder and never
/// as an option.
std::vector<std::string> opener_command(std::string_view folder, Desktop desktop);

/// Why a folder could not be opened.
struct OpenFailure {
  /// The opener program that could not be started, or "" where the Windows shell failed.
  std::string program;
  /// What the system reported.
  SystemError error;
};

/// Opens the folder in the file manager without waiting: the Windows shell's default action, or the
/// opener program started on its own.
Expected<void, OpenFailure> open_in_file_manager(std::string_view folder);

}  // namespace vantrel
