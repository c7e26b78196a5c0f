#pragma once

// The small forms the phases of elements log and push, which need nothing
// of the window.

#include <optional>
#include <string>

#include "zuda/element/unique_element_id.h"
#include "zuda/style/style.h"

namespace zuda::components::detail {

// The debug form of an optional global id, for the phases' log lines.
inline std::string debug_id(const element::UniqueElementId* id) {
  return id ? "Some(" + id->debug_text() + ")" : std::string("None");
}

// The style's text refinement when it sets a field: what an element pushes
// on the window's text-style stack around its content.
inline std::optional<style::TextStyleRefinement> text_to_push(const style::Style& style) {
  if (const style::TextStyleRefinement* text = style.text_style()) return *text;
  return std::nullopt;
}

}  // namespace zuda::components::detail
