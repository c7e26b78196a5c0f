#pragma once

// What the refinements share: refining one part, and the debug form: the
// type name, then only the set fields as "name: Some(value)", closed with
// " }" when every field is set and with ", .. }" (or " { .. }" when none is)
// otherwise:
//
//   EdgesRefinement { top: Some(4px), .. }

#include <initializer_list>
#include <optional>
#include <string_view>

#include "geometry/detail/format.h"

namespace geometry::detail {

// A part set in the refinement replaces the target's; an unset one leaves it.
template <typename T>
constexpr void refine_part(T& target, const std::optional<T>& part) {
  if (part) target = *part;
}
template <typename T>
constexpr void refine_part(std::optional<T>& target, const std::optional<T>& part) {
  if (part) target = part;
}

template <typename T>
struct RefinementField {
  std::string_view name;
  const std::optional<T>& value;
};

template <typename T>
FormatIterator write_refinement(FormatIterator out, std::string_view type_name,
                                std::initializer_list<RefinementField<T>> fields) {
  out = write(out, type_name);
  bool any_set = false;
  bool all_set = true;
  for (const auto& field : fields) {
    if (!field.value) {
      all_set = false;
      continue;
    }
    out = fmt::format_to(out, "{}{}: Some(", any_set ? ", " : " { ", field.name);
    out = write_debug(out, *field.value);
    out = write(out, ")");
    any_set = true;
  }
  if (!any_set) return write(out, " { .. }");
  return write(out, all_set ? " }" : ", .. }");
}

}  // namespace geometry::detail
