/*
 * Converts between list text and separate strings through a temporary Tcl list object, so Tcl does
 * the parsing and quoting.
 */
#include "tk/lists.hpp"

#include "tk/tcl_text.hpp"

namespace tk {

vantrel::Expected<std::vector<std::string>, std::string> split_list(std::string_view text) {
  ensure_library();
  const ObjRef list(from_utf8(text));
  int count = 0;
  Tcl_Obj** elements = nullptr;
  // The array belongs to `list`, so the elements are copied out before that reference is dropped.
  if (Tcl_ListObjGetElements(nullptr, list.get(), &count, &elements) != TCL_OK)
    return vantrel::Unexpected(std::string("not a list"));
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back(to_utf8(elements[i]));
  return items;
}

std::string list_form(const std::vector<std::string>& items) {
  ensure_library();
  const ObjRef list(Tcl_NewListObj(0, nullptr));
  for (const std::string& item : items)
    Tcl_ListObjAppendElement(nullptr, list.get(), from_utf8(item));
  // The string form is built here, quoted where needed: the items "a b" and "" give "{a b} {}".
  return to_utf8(list.get());
}

}  // namespace tk
