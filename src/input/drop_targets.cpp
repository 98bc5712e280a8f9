// Drop targets: the three fields take their own drops, the rest of the window takes mixed drops.
#include "app/app.hpp"

namespace vantrel {

void App::set_up_drops() {}

}  // namespace vantrel
