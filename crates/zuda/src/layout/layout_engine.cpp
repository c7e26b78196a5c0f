/*
 * Turns element styles into nodes of a layout tree solved in device pixels, and reads the solved
 * boxes back in logical pixels. Nodes are requested children first, because a parent's request
 * takes its children's ids. compute_layout then solves a tree from its root, and layout_bounds
 * adds up the offsets from a node to the root and remembers the sums by node id. Requests, solve
 * and bounds must all use the same scale factor, since a node keeps the lengths it was made with.
 * clear() empties the tree and the memos together, which ends the use of ids handed out before it.
 */
#include "zuda/layout/layout_engine.h"

#include <fmt/core.h>

#include <cmath>
#include <utility>

#include "geometry/xlayout/to_layout.h"
#include "xlog/fatal.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/style.h"
#include "zuda/util/stack_thread.h"
#include "zuda/window/paint_context.h"

namespace zuda::layout {
namespace {

using geometry::Pixels;
using geometry::Size;

// The least stack the solver may start on; deep trees need more, and the
// interface thread has it.
constexpr std::size_t kMinimumStack = std::size_t{128} << 10;

// What float arithmetic may add to an extent that is a whole number of device
// pixels (20 logical pixels times 1.1), which must not round it up a pixel.
constexpr float kDeviceGridSlack = 1.0f / 64;

// Both id types carry the same value, so converting is a mere relabelling, and the maps keyed by
// LayoutId::value speak of the tree's own nodes.
xlayout::NodeId node_of(LayoutId id) { return xlayout::NodeId{id.value}; }
LayoutId id_of(xlayout::NodeId node) { return LayoutId{node.value}; }

// Where the remaining stack can't be told, the check passes. Exactly 131072 bytes (128 << 10) pass
// too; one byte less ends here, with a message, rather than somewhere inside the solver.
void check_stack() {
  const std::optional<std::size_t> remaining = util::remaining_stack();
  if (remaining && *remaining < kMinimumStack) {
    xlog::fatal(fmt::format("layout needs at least {} bytes of stack and only {} remain on this thread; "
                            "run the interface on a thread with a large stack (util::run_with_stack)",
                            kMinimumStack, *remaining));
  }
}

// A measured size (a text's width, an image's) rounded up to whole device
// pixels. The solver rounds every edge to the device grid, and a whole-pixel
// extent keeps its size through that, wherever it lies; a fractional one (a
// logical width at scale 1.5) can lose most of a pixel, enough to wrap a
// heading or cut a label short by a sliver.
float whole_device_pixels(float extent) { return std::ceil(extent - kDeviceGridSlack); }

// The caller names Engine and Source is deduced: margin and inset go to a type that also allows
// auto, padding and borders to one that doesn't. The result is filled by position, so the order
// top, right, bottom, left matters.
template <typename Engine, typename Source>
geometry::Edges<Engine> edges_to_layout(const geometry::Edges<Source>& edges, Pixels rem_size, float scale_factor) {
  const auto one = [&](const Source& side) { return geometry::xlayout::to_layout<Engine>(side, rem_size, scale_factor); };
  return {one(edges.top), one(edges.right), one(edges.bottom), one(edges.left)};
}

template <typename Engine, typename Source>
Size<Engine> size_to_layout(const Size<Source>& size, Pixels rem_size, float scale_factor) {
  return {geometry::xlayout::to_layout<Engine>(size.width, rem_size, scale_factor),
          geometry::xlayout::to_layout<Engine>(size.height, rem_size, scale_factor)};
}

xlayout::GridLine to_grid_line(const style::GridPlacementRange& range) {
  return {geometry::xlayout::to_engine(range.start), geometry::xlayout::to_engine(range.end)};
}

// A definite space is a length and gets multiplied, so 800 logical pixels at scale 1.5 become 1200
// device pixels. The other kinds carry no length and pass through as they are.
Size<xlayout::AvailableSpace> scaled(Size<geometry::AvailableSpace> space, float scale_factor) {
  const auto axis = [&](geometry::AvailableSpace value) {
    if (const auto pixels = value.definite()) return geometry::xlayout::to_engine(*pixels * scale_factor);
    return geometry::xlayout::to_engine(value);
  };
  return {axis(space.width), axis(space.height)};
}

// The way back from scaled(), for measure functions, which work in logical pixels: 1200 device
// pixels at scale 1.5 are 800 again.
Size<geometry::AvailableSpace> unscaled(Size<xlayout::AvailableSpace> space, float scale_factor) {
  const auto axis = [&](xlayout::AvailableSpace value) {
    if (value.kind == xlayout::AvailableSpace::Kind::Definite) return geometry::AvailableSpace(Pixels(value.value / scale_factor));
    return geometry::xlayout::from_engine(value);
  };
  return {axis(space.width), axis(space.height)};
}

}  // namespace

// A count of 3 gives one repetition of three tracks, each minmax(0, 1fr), which share the width or
// height evenly. The minimum of 0 matters: a bare 1fr track would not shrink below its content,
// and the tracks would come out uneven. No count leaves the template empty.
xlayout::GridTemplate to_grid_repeat(std::optional<std::uint16_t> count) {
  if (!count) return {};
  return {xlayout::TrackRepetition{
      *count, {xlayout::TrackSizing::minmax(xlayout::Dimension::length(0), xlayout::MaxTrackSizing::fraction(1))}}};
}

// Lengths are converted with the rem size and scale factor of this moment, while enums, ratios and
// flex factors are copied. A node therefore doesn't follow a later change of either value; it has
// to be requested again.
xlayout::Style to_layout(const style::Style& style, Pixels rem_size, float scale_factor) {
  using geometry::xlayout::to_layout;
  xlayout::Style layout;
  layout.display = style.display;
  layout.position = style.position;
  layout.overflow = style.overflow;
  layout.align_items = style.align_items;
  layout.align_self = style.align_self;
  layout.align_content = style.align_content;
  layout.justify_content = style.justify_content;
  layout.flex_direction = style.flex_direction;
  layout.flex_wrap = style.flex_wrap;
  layout.scrollbar_width = to_layout<float>(style.scrollbar_width, rem_size, scale_factor);
  layout.inset = edges_to_layout<xlayout::LengthPercentageAuto>(style.inset, rem_size, scale_factor);
  layout.size = size_to_layout<xlayout::Dimension>(style.size, rem_size, scale_factor);
  layout.min_size = size_to_layout<xlayout::Dimension>(style.min_size, rem_size, scale_factor);
  layout.max_size = size_to_layout<xlayout::Dimension>(style.max_size, rem_size, scale_factor);
  layout.aspect_ratio = style.aspect_ratio;
  layout.margin = edges_to_layout<xlayout::LengthPercentageAuto>(style.margin, rem_size, scale_factor);
  layout.padding = edges_to_layout<xlayout::LengthPercentage>(style.padding, rem_size, scale_factor);
  layout.border_widths = edges_to_layout<xlayout::LengthPercentage>(style.border_widths, rem_size, scale_factor);
  layout.gap = size_to_layout<xlayout::LengthPercentage>(style.gap, rem_size, scale_factor);
  layout.flex_basis = to_layout<xlayout::Dimension>(style.flex_basis, rem_size, scale_factor);
  layout.flex_grow = style.flex_grow;
  layout.flex_shrink = style.flex_shrink;
  layout.grid_template_columns = to_grid_repeat(style.grid_cols);
  layout.grid_template_rows = to_grid_repeat(style.grid_rows);
  // Without a location, both grid lines keep the defaults of xlayout::Style.
  if (style.grid_location) {
    layout.grid_row = to_grid_line(style.grid_location->row);
    layout.grid_column = to_grid_line(style.grid_location->column);
  }
  return layout;
}

LayoutEngine::LayoutEngine() = default;
LayoutEngine::~LayoutEngine() = default;
LayoutEngine::LayoutEngine(LayoutEngine&&) noexcept = default;
LayoutEngine& LayoutEngine::operator=(LayoutEngine&&) noexcept = default;

// The children must be ids from this engine, handed out since the last clear(), and their order is
// passed on to the tree.
LayoutId LayoutEngine::request_layout(const style::Style& style, Pixels rem_size, float scale_factor,
                                      std::span<const LayoutId> children) {
  const xlayout::Style layout = to_layout(style, rem_size, scale_factor);
  if (children.empty()) return id_of(tree_.new_leaf(layout));
  // A member used as scratch space, so its storage can serve the next request; it still holds the
  // children of the previous one until cleared.
  child_nodes_.clear();
  for (const LayoutId child : children) child_nodes_.push_back(node_of(child));
  return id_of(tree_.new_with_children(layout, child_nodes_));
}

// The measure function moves into the tree as the leaf's context and is called during
// compute_layout, so whatever it refers to must live until then.
LayoutId LayoutEngine::request_measured_layout(const style::Style& style, Pixels rem_size, float scale_factor,
                                               MeasureFunction measure) {
  return id_of(tree_.new_leaf_with_context(to_layout(style, rem_size, scale_factor), std::move(measure)));
}

void LayoutEngine::compute_layout(LayoutId root, Size<geometry::AvailableSpace> available_space,
                                  window::Window& window, app::App& app) {
  check_stack();

  // The memo of the subtree goes when the root is first solved in the frame,
  // and whenever it is solved for another space than last time: the bounds
  // it holds are those of the last solve.
  const auto [last, first_solve] = computed_layouts_.try_emplace(root.value, available_space);
  // For a root seen before, try_emplace leaves the old space in place, which makes the comparison
  // possible: solving for 800 twice keeps the memo, solving for 600 next drops it.
  if (first_solve || last->second != available_space) {
    last->second = available_space;
    stack_.assign(1, root);
    // Remembered bounds include the offsets of all ancestors, so a node that moves makes those of
    // its whole subtree stale, not just its own. The walk keeps its own stack instead of
    // recursing, and erasing an id without a memo does nothing.
    while (!stack_.empty()) {
      const LayoutId next = stack_.back();
      stack_.pop_back();
      const std::span<const xlayout::NodeId> children = tree_.children(node_of(next));
      absolute_layout_bounds_.erase(next.value);
      for (const xlayout::NodeId child : children) stack_.push_back(id_of(child));
    }
  }

  // Must equal the scale factor the nodes were requested with: their lengths are already in device
  // pixels, and the space has to match them.
  const float scale_factor = window::paint_context(window).scale_factor();
  tree_.compute_root_layout(
      node_of(root), scaled(available_space, scale_factor),
      [&](const xlayout::MeasureInput& input, xlayout::NodeId, MeasureFunction& measure) {
        // A side the solver hasn't fixed stays empty rather than becoming 0, so the measure
        // function can tell that it is free to choose it.
        const auto logical = [&](std::optional<float> side) -> std::optional<Pixels> {
          if (!side) return std::nullopt;
          return Pixels(*side / scale_factor);
        };
        const Size<Pixels> answer = measure({logical(input.known_dimensions.width), logical(input.known_dimensions.height)},
                                            unscaled(input.available_space, scale_factor), window, app);
        // The logical answer goes back to device pixels before rounding: 15 at scale 1.5 is 22.5
        // and becomes 23, while 22.01 lies within the slack of 1/64 and becomes 22.
        return Size<float>{whole_device_pixels(answer.width.value * scale_factor),
                           whole_device_pixels(answer.height.value * scale_factor)};
      });
}

// The memo is keyed by id alone, so a remembered answer ignores scale_factor; callers must pass
// the one of the solve. The node must have been solved before.
geometry::Bounds<Pixels> LayoutEngine::layout_bounds(LayoutId id, float scale_factor) {
  if (const auto memo = absolute_layout_bounds_.find(id.value); memo != absolute_layout_bounds_.end()) {
    return memo->second;
  }
  const xlayout::NodeId node = node_of(id);
  const xlayout::Layout& layout = tree_.layout(node);
  geometry::Bounds<Pixels> bounds{{Pixels(layout.location.x / scale_factor), Pixels(layout.location.y / scale_factor)},
                                  {Pixels(layout.size.width / scale_factor), Pixels(layout.size.height / scale_factor)}};
  // Locations are relative to the parent: a child at (5, 5) in a parent at (10, 20) lies at (15,
  // 25). The recursion remembers each ancestor on its way, so a sibling asked next stops at the
  // parent. A root has no parent and keeps its own location.
  if (const std::optional<xlayout::NodeId> parent = tree_.parent(node)) {
    const geometry::Point<Pixels> parent_origin = layout_bounds(id_of(*parent), scale_factor).origin;
    bounds.origin = {bounds.origin.x + parent_origin.x, bounds.origin.y + parent_origin.y};
  }
  absolute_layout_bounds_.insert_or_assign(id.value, bounds);
  return bounds;
}

// The maps must go with the tree: an entry left behind would answer for a new node that gets the
// same id. With computed_layouts_ empty, the next solve of any root counts as its first.
void LayoutEngine::clear() {
  tree_.clear();
  absolute_layout_bounds_.clear();
  computed_layouts_.clear();
  stack_.clear();
}

}  // namespace zuda::layout
