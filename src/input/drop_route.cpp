#include "input/drop_route.hpp"

namespace vantrel {

const DropTarget* nearest_target(std::string_view widget, const std::vector<DropTarget>& targets) {
  while (!widget.empty()) {
    for (const DropTarget& target : targets)
      if (target.widget == widget) return &target;
    if (widget == ".") break;
    // A widget's parent is its path name without the last component: ".a.b" is inside ".a",
    // ".a" inside ".".
    const std::size_t dot = widget.rfind('.');
    widget = dot == 0 ? std::string_view(".") : widget.substr(0, dot);
  }
  return nullptr;
}

DropKind route_drop(std::string_view widget, const std::vector<DropTarget>& targets) {
  const DropTarget* target = nearest_target(widget, targets);
  return target ? target->kind : DropKind::any;
}

}  // namespace vantrel
