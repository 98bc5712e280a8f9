// The window on the desktop's accessibility bus, for its screen readers.
#pragma once

#include <memory>
#include <vector>

#include "app/accessible.hpp"
#include "tk/tk.hpp"

namespace vantrel {

/// Presents the window to screen readers as long as it lives.
class ScreenReaders {
 public:
  virtual ~ScreenReaders() = default;
};

/// Where the desktop's accessibility is on (its bus says IsEnabled or ScreenReaderEnabled) and
/// its own libraries are there (on Linux ATK and its AT-SPI bridge, loaded only then): the main
/// window "title" with `controls`, on the accessibility bus. Otherwise none, and nothing of those
/// libraries is loaded.
std::unique_ptr<ScreenReaders> connect_screen_readers(tk::Interp& interp, const std::string& title,
                                                      std::vector<Accessible> controls);

}  // namespace vantrel
