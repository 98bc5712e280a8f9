#include "tk/dialogs.hpp"

#include <tcl.h>

#include <memory>

#include "tk/lists.hpp"

namespace tk {
namespace {

constexpr const char* open_dialogs_key = "vantrel::open_dialogs";

// How many boxes and dialogs are up in the interpreter (one may open another), kept with it.
int& open_dialogs(Interp& interp) {
  Tcl_Interp* const raw = interp.raw();
  if (auto* count = static_cast<int*>(Tcl_GetAssocData(raw, open_dialogs_key, nullptr)))
    return *count;
  auto owned = std::make_unique<int>(0);
  int& count = *owned;
  Tcl_SetAssocData(
      raw, open_dialogs_key,
      [](ClientData data, Tcl_Interp*) {
        const std::unique_ptr<int> gone(static_cast<int*>(data));
      },
      owned.release());
  return count;
}

// Counts a box or dialog as up while it is, also when showing it fails.
class OpenDialog {
 public:
  explicit OpenDialog(Interp& interp) : count_(open_dialogs(interp)) { ++count_; }
  ~OpenDialog() { --count_; }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  int& count_;
};

}  // namespace

bool modal_dialog_open(Interp& interp) {
  return open_dialogs(interp) > 0;
}

void message_box(Interp& interp, BoxIcon icon, std::string_view title, std::string_view text) {
  const char* name = icon == BoxIcon::info      ? "info"
                     : icon == BoxIcon::warning ? "warning"
                                                : "error";
  const OpenDialog open(interp);
  interp.check({"tk_messageBox", "-parent", ".", "-icon", name, "-type", "ok", "-title",
                std::string(title), "-message", std::string(text)});
}

std::string open_file_dialog(Interp& interp, std::string_view title,
                             const std::vector<FileType>& types, std::string_view type_variable) {
  std::vector<std::string> filetypes;
  for (const auto& [label, patterns] : types)
    filetypes.push_back(list_form({label, list_form(patterns)}));
  if (!types.empty()) interp.set_var(type_variable, types.front().first);
  const OpenDialog open(interp);
  return interp.check({"tk_getOpenFile", "-parent", ".", "-title", std::string(title), "-filetypes",
                       list_form(filetypes), "-typevariable", std::string(type_variable)});
}

std::string choose_directory_dialog(Interp& interp, std::string_view title) {
  const OpenDialog open(interp);
  return interp.check(
      {"tk_chooseDirectory", "-parent", ".", "-title", std::string(title), "-mustexist", "1"});
}

}  // namespace tk
