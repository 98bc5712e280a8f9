#include "tk/widget_boxes.hpp"

#include <optional>

#include "platform/c_numbers.hpp"
#include "tk/lists.hpp"

namespace tk {
namespace {

bool holds(const WidgetBox& box, long x, long y) {
  return x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;
}

std::optional<long> integer(const CallResult& r) {
  if (!r) return std::nullopt;
  const std::optional<vantrel::CNumber> n = vantrel::read_c_number(*r);
  if (!n || n->length != r->size()) return std::nullopt;
  return static_cast<long>(n->value);
}

}  // namespace

std::string widget_at(const WidgetBox& root, long x, long y) {
  if (!holds(root, x, y)) return "";
  for (auto child = root.children.rbegin(); child != root.children.rend(); ++child)
    if (std::string found = widget_at(*child, x, y); !found.empty()) return found;
  return root.path;
}

vantrel::Expected<WidgetBox, std::string> read_widget_boxes(Interp& interp,
                                                            const std::string& toplevel) {
  WidgetBox box;
  box.path = toplevel;
  long* const fields[] = {&box.x, &box.y, &box.width, &box.height};
  const char* const queries[] = {"rootx", "rooty", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const CallResult r = interp.call({"winfo", queries[i], toplevel});
    const std::optional<long> value = integer(r);
    if (!value) return vantrel::Unexpected(r ? "not a number: " + *r : r.error());
    *fields[i] = *value;
  }
  const CallResult children = interp.call({"winfo", "children", toplevel});
  if (!children) return vantrel::Unexpected(children.error());
  const auto names = split_list(*children);
  if (!names) return vantrel::Unexpected(std::string("not a list: ") + *children);
  for (const std::string& child : *names) {
    // Another top-level window (a message box, say) lies apart, and an unmapped widget shows
    // nowhere.
    if (interp.call({"winfo", "toplevel", child}).value_or(child) == child) continue;
    if (interp.call({"winfo", "ismapped", child}).value_or("0") != "1") continue;
    vantrel::Expected<WidgetBox, std::string> inner = read_widget_boxes(interp, child);
    if (!inner) return inner;
    box.children.push_back(std::move(*inner));
  }
  return box;
}

}  // namespace tk
