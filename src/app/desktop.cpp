#include "app/desktop.hpp"

#include <optional>
#include <string>

#include "app/window_scale.hpp"
#include "platform/c_numbers.hpp"

namespace vantrel {
namespace {

// Is `name` among the themes of the list `names`?
bool has_theme(tk::Interp& interp, const std::string& names, const char* name) {
  const tk::CallResult at = interp.call({"lsearch", "-exact", names, name});
  return at && *at != "-1";
}

}  // namespace

void use_desktop_dpi(tk::Interp& interp) {
  // A scaling the toolkit refuses leaves its own.
  if (const std::optional<double> dpi = xft_dpi(tk::x_resources(interp)))
    (void)interp.call({"tk", "scaling", c_number(*dpi / 72.0)});
}

void choose_theme(tk::Interp& interp) {
  // A theme that cannot be listed or switched to leaves the toolkit's default.
  const tk::CallResult names = interp.call({"ttk::style", "theme", "names"});
  if (!names) return;
  if (has_theme(interp, *names, "vista")) {
    (void)interp.call({"ttk::style", "theme", "use", "vista"});
  } else if (has_theme(interp, *names, "clam")) {
    (void)interp.call({"ttk::style", "theme", "use", "clam"});
  }
}

}  // namespace vantrel
