// Where the program has no accessibility layer of its own (built without ATK's headers).
#include "app/screen_readers.hpp"

namespace vantrel {

std::unique_ptr<ScreenReaders> connect_screen_readers(tk::Interp&, const std::string&,
                                                      std::vector<Accessible>) {
  return nullptr;
}

}  // namespace vantrel
