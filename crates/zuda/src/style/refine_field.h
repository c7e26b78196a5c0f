#pragma once

// How one field of a refinement lands on its target, for every kind of
// field a style or text style has:
//   plain T        <- optional T         replaced when set
//   optional T     <- optional T         replaced when set, never cleared
//   compound shape <- shape refinement   part by part (Edges, Size, Point, Corners, refinements of them)
// and whether a refinement's field counts as set.

#include <optional>

namespace zuda::style::detail {

template <typename T>
void refine_field(T& target, const std::optional<T>& value) {
  if (value) target = *value;
}

template <typename T>
void refine_field(std::optional<T>& target, const std::optional<T>& value) {
  if (value) target = value;
}

template <typename Target, typename Refinement>
  requires requires(Target& target, const Refinement& refinement) { target.refine(refinement); }
void refine_field(Target& target, const Refinement& refinement) {
  target.refine(refinement);
}

template <typename T>
bool is_set(const std::optional<T>& value) {
  return value.has_value();
}

// A compound field is set when any of its parts is.
template <typename Refinement>
  requires requires(const Refinement& refinement) { refinement.is_empty(); }
bool is_set(const Refinement& refinement) {
  return !refinement.is_empty();
}

}  // namespace zuda::style::detail
