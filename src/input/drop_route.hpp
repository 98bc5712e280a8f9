// Which of the window's drop targets takes a drop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class DropKind { audio, video, dir, any };

struct DropTarget {
  std::string widget;  // the widget's path name (".content.audio.entry", ".")
  DropKind kind;
};

/// The nearest target at or above `widget` (a path name) along its parents; none when no target
/// is, or when `widget` is empty.
const DropTarget* nearest_target(std::string_view widget, const std::vector<DropTarget>& targets);

/// The kind of the nearest target at or above `widget` (a path name, as the widget under a
/// drop) along its parents; `any` when none is, or when `widget` is empty (the point lies on none
/// of the window's widgets, such as on its frame).
DropKind route_drop(std::string_view widget, const std::vector<DropTarget>& targets);

}  // namespace vantrel
