// Files dropped on a window through the system's own drag and drop, where the system has one that
// needs no toolkit extension (Windows: Explorer's file drops).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.hpp"

namespace vantrel {

struct FileDrop {
  /// Where the files were dropped, in screen coordinates.
  long x = 0, y = 0;
  /// The dropped files and folders in UTF-8, exactly as the system named them, in its order.
  std::vector<std::string> paths;
};

/// Why the system would not watch a window for file drops.
struct DropWatchRefusal {
  /// The error the system reported; none where it reported none: the window did not keep the
  /// mark that makes it accept drops, which the system sets without saying whether it could.
  std::optional<SystemError> error;
};

/// Windows: whether the window also becomes an OLE drop target, beside the simple drops
/// (WM_DROPFILES), given the integrity levels (the mandatory label's RID) of the program's token
/// and of the shell's (Explorer's); none where the system does not say. Not for a program that
/// runs above the shell (run as administrator): Windows keeps OLE drags from crossing up to it,
/// and Explorer, which tries OLE first where a window has a target, would then drop nothing,
/// where the simple drops reach the window through its message filter. Where both run at one
/// level (UAC turned off, or Wine, which runs every program elevated) OLE drags cross.
inline bool registers_ole_drop_target(std::optional<unsigned long> program_level,
                                      std::optional<unsigned long> shell_level) {
  return !(program_level && shell_level && *program_level > *shell_level);
}

/// True where the system delivers file drops to a native window itself (Windows).
bool system_file_drops_supported();

/// Watches one native window for file drops while it exists.
class FileDropWatch {
 public:
  using Handler = std::function<void(const FileDrop&)>;
  /// Whether a drop at the point (screen coordinates) would be taken.
  using Takes = std::function<bool(long x, long y)>;

  /// Makes `window` (a native window handle) accept file drops and calls `handler`, on the thread
  /// that runs the window's messages, with each drop on it or on a window inside it. While a
  /// drag passes over the window, `takes` (where given) says whether a drop there would be
  /// taken, which the drag source shows (on Windows, a drag's cursor); a drop that it does not
  /// take is refused. Fails when the system refuses, or has no such drops. An exception from
  /// either ends that drop's handling silently: drops report nothing.
  static Expected<std::unique_ptr<FileDropWatch>, DropWatchRefusal> start(std::uintptr_t window,
                                                                          Handler handler,
                                                                          Takes takes = {});

  /// The system's side of a watch; only `start` makes one.
  struct State;
  explicit FileDropWatch(std::unique_ptr<State> state);
  ~FileDropWatch();
  FileDropWatch(const FileDropWatch&) = delete;
  FileDropWatch& operator=(const FileDropWatch&) = delete;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
