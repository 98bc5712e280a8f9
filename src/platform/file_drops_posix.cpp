// POSIX desktops have no file drops of the system's own: drops come through the toolkit's
// extension there.
#include <cerrno>

#include "platform/file_drops.hpp"
#include "platform/system.hpp"

namespace vantrel {

struct FileDropWatch::State {};

bool system_file_drops_supported() {
  return false;
}

Expected<std::unique_ptr<FileDropWatch>, DropWatchRefusal> FileDropWatch::start(std::uintptr_t,
                                                                                Handler, Takes) {
  return Unexpected(DropWatchRefusal{errno_error(ENOTSUP)});
}

FileDropWatch::FileDropWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileDropWatch::~FileDropWatch() = default;

}  // namespace vantrel
