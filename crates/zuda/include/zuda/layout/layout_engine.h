#pragma once

// LayoutEngine: a window's bridge to the layout engine (xlayout).
//
// Each window owns one. Elements never use it directly: during
// request_layout they ask the window for nodes (Window::request_layout), the
// element phase machine asks the window to solve a root, and prepaint reads
// each node's absolute bounds (Window::layout_bounds).
//
// Life cycle, every frame:
//   clear()                          the last frame's ids go stale
//   request_layout(...) bottom-up    children before their parent
//   compute_layout(root, ...)        once per root (the root view, every
//                                    element laid out as a root)
//   layout_bounds(id, ...)           any number of times during prepaint
//
// Units: everything handed to the engine is in device pixels (pixels times
// the scale factor, rems times the rem size and then the scale factor);
// everything read back is divided by the scale factor into logical pixels.
// Node edges are rounded on absolute device-pixel coordinates, so boxes sit
// on whole device pixels and neighbours share their edges.
//
// Rules:
// - A measured leaf owns its measure closure; it is called, during
//   compute_layout only, with known dimensions and available space in logical
//   pixels, the window and the application, and answers its content size in
//   logical pixels. The window has no engine while the closure runs, so a
//   layout request from inside it stops the program.
// - layout_bounds is memoised. The memo of a root's subtree is dropped when
//   the root is solved for the first time in the frame, and again whenever it
//   is solved for another available space than its last solve; solving it
//   again for the same space keeps the memo.
// - A LayoutId from before clear(), or from another engine, stops the program.
// - The solver recurses through the tree. compute_layout stops the program
//   with a clear message when less than 128 KiB of the thread's stack remain;
//   the interface runs on a thread with a large stack (util::run_with_stack).
// - Main thread only. clear() keeps every allocation (tree, memo, walk list).

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "xlayout/style.h"
#include "xlayout/tree.h"
#include "xstd/fx_hash.h"
#include "xstd/unique_function.h"
#include "zuda/layout/layout_id.h"

namespace zuda::app {
class App;
}

namespace zuda::style {
struct Style;
}

namespace zuda::window {
class Window;
}

namespace zuda::layout {

// What a measured leaf is asked and answers, all in logical pixels.
using MeasureFunction = xstd::UniqueFunction<geometry::Size<geometry::Pixels>(
    geometry::Size<std::optional<geometry::Pixels>> known_dimensions,
    geometry::Size<geometry::AvailableSpace> available_space, window::Window& window, app::App& app)>;

// The engine's style for `style`: lengths in device pixels, fractions as
// percentages, grid counts as templates of equal tracks. Visibility, the
// scroll flags, paint fields, text, cursor and opacity do not reach it.
xlayout::Style to_layout(const style::Style& style, geometry::Pixels rem_size, float scale_factor);

// A template of `count` tracks of minmax(0 px, 1 fr): equal shares that may
// shrink below their content. No count gives an empty template.
xlayout::GridTemplate to_grid_repeat(std::optional<std::uint16_t> count);

class LayoutEngine {
 public:
  LayoutEngine();
  ~LayoutEngine();
  LayoutEngine(LayoutEngine&&) noexcept;
  LayoutEngine& operator=(LayoutEngine&&) noexcept;

  // A node for `style` with `children` in order; a leaf when there are none.
  LayoutId request_layout(const style::Style& style, geometry::Pixels rem_size, float scale_factor,
                          std::span<const LayoutId> children);
  // A leaf whose content size `measure` answers.
  LayoutId request_measured_layout(const style::Style& style, geometry::Pixels rem_size, float scale_factor,
                                   MeasureFunction measure);

  // Solves the subtree under `root` for `available_space` (logical pixels)
  // at the window's scale factor; measured leaves receive `window` and `app`.
  void compute_layout(LayoutId root, geometry::Size<geometry::AvailableSpace> available_space, window::Window& window,
                      app::App& app);

  // The node's bounds in the coordinates of its root's space, logical pixels.
  geometry::Bounds<geometry::Pixels> layout_bounds(LayoutId id, float scale_factor);

  // Drops every node, the memo and the solved roots; every id goes stale.
  void clear();

 private:
  struct WordHash {
    std::size_t operator()(std::uint64_t key) const noexcept {
      return static_cast<std::size_t>(xstd::FxHasher().write_word(key).finish());
    }
  };

  xlayout::Tree<MeasureFunction> tree_;
  std::unordered_map<std::uint64_t, geometry::Bounds<geometry::Pixels>, WordHash> absolute_layout_bounds_;
  // Each root solved since the last clear, with the space of its last solve.
  std::unordered_map<std::uint64_t, geometry::Size<geometry::AvailableSpace>, WordHash> computed_layouts_;
  std::vector<LayoutId> stack_;
  // The children of the node being added, as the tree takes them.
  std::vector<xlayout::NodeId> child_nodes_;
};

}  // namespace zuda::layout
