#include "app/icon.hpp"

namespace vantrel {

void set_program_icon(tk::Interp& interp) {
  // A failure leaves the toolkit's icon.
  (void)tk::set_icon_photos(interp, ".", program_icon_pngs());
}

}  // namespace vantrel
