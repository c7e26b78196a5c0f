#pragma once

// What the element protocol asks of the window, and nothing more.
//
// Elements receive the window in every phase but name only these operations
// of it; the window module defines them. The element code never sees the
// Window class itself, so element headers need only its declaration.
//
// Index:
//   - The paint context
//   - Stacks the phases push and pop
//   - Layout
//   - Dispatch tree of the frame being built
//   - Focus and element offset during prepaint
//   - Of the App: focus handles by id

#include <cstddef>
#include <optional>

#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "zuda/element/window_stacks.h"
#include "zuda/entity/entity_id.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_id.h"
#include "zuda/layout/layout_id.h"

namespace zuda::app {
class App;
}

namespace zuda::window {

class Window;        // the per-window context of every render, layout, prepaint and paint call
class PaintContext;  // window/paint_context.h

//-----------------------------------------------------------------------------
// The paint context
//-----------------------------------------------------------------------------

// The window's layout, paint operations and scoped stacks. An element that
// only lays out and paints reaches them through this and includes
// paint_context.h, not window.h.
PaintContext& paint_context(Window& window);
const PaintContext& paint_context(const Window& window);

//-----------------------------------------------------------------------------
// Stacks the phases push and pop
//-----------------------------------------------------------------------------

// The ids of the elements being walked; the phase machine and component
// elements push and pop it.
element::ElementIdStack& element_id_stack(Window& window);
// The views being walked; view elements push and pop it.
element::RenderedViewStack& rendered_view_stack(Window& window);

//-----------------------------------------------------------------------------
// Layout
//-----------------------------------------------------------------------------

// Solves the layout under `root` for the available space.
void compute_layout(Window& window, layout::LayoutId root, geometry::Size<geometry::AvailableSpace> available_space,
                    app::App& app);
// The node's bounds in window coordinates, moved by the current element offset.
geometry::Bounds<geometry::Pixels> layout_bounds(Window& window, layout::LayoutId id);

//-----------------------------------------------------------------------------
// Dispatch tree of the frame being built
//-----------------------------------------------------------------------------

// Appends a node under the current one, makes it current, returns its index.
std::size_t push_dispatch_node(Window& window);
void pop_dispatch_node(Window& window);
// Makes a node pushed during prepaint current again for paint.
void set_active_dispatch_node(Window& window, std::size_t node);
// Records the view that owns the current node.
void set_view_id(Window& window, entity::EntityId view);

//-----------------------------------------------------------------------------
// Focus and element offset during prepaint
//-----------------------------------------------------------------------------

// The focused id once an element of the frame being built has bound the
// focused handle, else none.
std::optional<focus::FocusId> next_frame_focus(const Window& window);
// Sets the element offset to an absolute window position until the matching pop.
void push_absolute_element_offset(Window& window, geometry::Point<geometry::Pixels> origin);
void pop_element_offset(Window& window);

}  // namespace zuda::window

namespace zuda::app {

//-----------------------------------------------------------------------------
// Of the App: focus handles by id
//-----------------------------------------------------------------------------

// A handle of a live entry of the application's focus-handle map, or none.
std::optional<focus::FocusHandle> focus_handle_for_id(App& app, focus::FocusId id);

}  // namespace zuda::app
