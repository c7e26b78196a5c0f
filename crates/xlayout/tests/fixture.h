#pragma once

// Small trees for the layout tests: styles written in a line, a text-like
// measure, and rectangles that print readably.

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "xlayout/tree.h"

namespace xlayout::tests {

using geometry::Size;

// A measured leaf's behaviour.
using Measure = std::function<Size<float>(const MeasureInput&)>;
using TestTree = Tree<Measure>;

inline void compute(TestTree& tree, NodeId root, Size<AvailableSpace> space) {
  tree.compute_root_layout(root, space, [](const MeasureInput& input, NodeId, Measure& measure) { return measure(input); });
}

inline void compute(TestTree& tree, NodeId root, float width, float height) {
  compute(tree, root, {AvailableSpace::definite(width), AvailableSpace::definite(height)});
}

inline Dimension px(float value) { return Dimension::length(value); }
inline Dimension percent(float fraction) { return Dimension::percent(fraction); }

inline Style sized(float width, float height) {
  Style style;
  style.size = {px(width), px(height)};
  return style;
}

inline Style flex(FlexDirection direction = FlexDirection::Row) {
  Style style;
  style.display = Display::Flex;
  style.flex_direction = direction;
  return style;
}

// A leaf of fixed content size.
inline Measure content(float width, float height) {
  return [=](const MeasureInput&) { return Size<float>{width, height}; };
}

// Words of the given widths set in lines of `line_height`, one `space`
// between neighbours: the min-content width is the widest word, the
// max-content width the whole line, and a definite width wraps.
inline Measure words(std::vector<float> widths, float space = 5, float line_height = 10) {
  return [=](const MeasureInput& input) {
    float limit = 0;
    if (input.known_dimensions.width) limit = *input.known_dimensions.width;
    else if (input.available_space.width.kind == AvailableSpace::Kind::Definite) limit = input.available_space.width.value;
    else if (input.available_space.width.kind == AvailableSpace::Kind::MaxContent) limit = 1e9f;
    float widest = 0;
    float line = -1;  // no word on the line yet
    int lines = 1;
    for (const float word : widths) {
      if (line >= 0 && line + space + word > limit) {
        ++lines;
        line = -1;
      }
      line = line < 0 ? word : line + space + word;
      widest = std::max(widest, line);
    }
    return Size<float>{input.known_dimensions.width.value_or(widest),
                       input.known_dimensions.height.value_or(static_cast<float>(lines) * line_height)};
  };
}

struct Rect {
  float x, y, width, height;
  friend bool operator==(const Rect&, const Rect&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << "{" << rect.x << ", " << rect.y << ", " << rect.width << "×" << rect.height << "}";
  }
};

inline Rect rect(const Layout& layout) {
  return {layout.location.x, layout.location.y, layout.size.width, layout.size.height};
}

// The rounded rectangles of `nodes`.
inline std::vector<Rect> rects(const TestTree& tree, const std::vector<NodeId>& nodes) {
  std::vector<Rect> out;
  for (const NodeId node : nodes) out.push_back(rect(tree.layout(node)));
  return out;
}

inline std::vector<Rect> unrounded_rects(const TestTree& tree, const std::vector<NodeId>& nodes) {
  std::vector<Rect> out;
  for (const NodeId node : nodes) out.push_back(rect(tree.unrounded_layout(node)));
  return out;
}

}  // namespace xlayout::tests
