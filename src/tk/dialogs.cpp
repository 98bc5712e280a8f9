/*
 * Shows Tk's message box, file chooser and folder chooser, each through a single Tcl command with
 * the main window as parent.
 */
#include "tk/dialogs.hpp"

#include "tk/lists.hpp"

namespace tk {

void message_box(Interp& interp, BoxIcon icon, std::string_view title, std::string_view text) {
  const char* name = icon == BoxIcon::info      ? "info"
                     : icon == BoxIcon::warning ? "warning"
                                                : "error";
  interp.check({"tk_messageBox", "-parent", ".", "-icon", name, "-type", "ok", "-title",
                std::string(title), "-message", std::string(text)});
}

std::string open_file_dialog(Interp& interp, std::string_view title,
                             const std::vector<FileType>& types, std::string_view type_variable) {
  // Tk expects a list of pairs, each a label and its own list of patterns, hence the nested
  // list_form calls.
  std::vector<std::string> filetypes;
  for (const auto& [label, patterns] : types)
    filetypes.push_back(list_form({label, list_form(patterns)}));
  // Must come before the command, because Tk reads the variable to pick the initial filter. With
  // no types the variable is left untouched.
  if (!types.empty()) interp.set_var(type_variable, types.front().first);
  return interp.check({"tk_getOpenFile", "-parent", ".", "-title", std::string(title), "-filetypes",
                       list_form(filetypes), "-typevariable", std::string(type_variable)});
}

std::string choose_directory_dialog(Interp& interp, std::string_view title) {
  return interp.check(
      {"tk_chooseDirectory", "-parent", ".", "-title", std::string(title), "-mustexist", "1"});
}

}  // namespace tk
