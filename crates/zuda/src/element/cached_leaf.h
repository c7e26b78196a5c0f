#pragma once

// The cached views a window draws again alone (Window::draw, window_draw.cpp)
// and what moves them in the frame drawn around them; the cached view's
// element (any_view_element.cpp) implements these over its kept state.
//
// When what was notified is read only inside cached views drawn as leaves of
// their parents' layouts (so their bounds do not depend on what they
// render), the window draws those views again in their places and replays
// everything around them from the rendered frame.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "zuda/Forward.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/entity/entity_id.h"
#include "zuda/window/frame.h"

namespace zuda::element {

// A cached view the rendered frame drew as a leaf, and where its records lie
// there (its own dispatch node is the one before its prepaint range).
struct CachedLeaf {
  entity::EntityId view;
  UniqueElementId id;
  window::PrepaintRange prepaint_range;
  window::PaintRange paint_range;
};
// The cached leaves whose element-state keys lie at start..end of the
// rendered frame's keys and whose output lies in the rendered frame.
std::vector<CachedLeaf> cached_leaves(window::Window& window, std::size_t start, std::size_t end);

// A leaf drawn again: what it rendered, the copy of its own dispatch node,
// which its paint hangs listeners on, and where its new records lie.
struct RedrawnLeaf {
  CachedLeaf leaf;
  AnyViewElement::Rendered rendered;
  std::size_t node = 0;
  window::PrepaintRange prepainted;
  window::PaintRange painted;
};
// Renders and prepaints `leaf` again at its bounds, under the stacks it was
// drawn under; the active dispatch node is the copy of its own node.
RedrawnLeaf prepaint_leaf_again(const CachedLeaf& leaf, window::Window& window, app::App& app);
void paint_leaf_again(RedrawnLeaf& redrawn, window::Window& window, app::App& app);

// Where the records of the rendered frame went in a frame drawn around
// leaves drawn again: a prepaint range, and a paint range by the prepaint
// range of the same view; none for a range a redrawn leaf cuts through.
struct MovedRecords {
  std::function<std::optional<window::PrepaintRange>(const window::PrepaintRange&)> prepaint;
  std::function<std::optional<window::PaintRange>(const window::PaintRange&, const window::PrepaintRange&)> paint;
};
// The cached views whose keys lie at start..end of the rendered frame's keys
// and whose records were replayed (still stamped with the rendered frame)
// now lie in the frame being built, and so do the records other elements
// keep of their own output (window/output_record.h); one whose records were
// cut forgets them.
void move_replayed_cached_views(window::Window& window, std::size_t start, std::size_t end,
                                const MovedRecords& moved);

}  // namespace zuda::element
