/*
 * Runs a container's layout, prepaint and paint by passing callbacks to its interactivity, which
 * calls them with the resolved style and, in prepaint, the scroll offset and hitbox. Layout
 * records the children's ids, and prepaint uses them to find the children's bounds and the size of
 * the content. The image cache provider is asked anew in layout and in paint, and its cache is in
 * scope while the children run in those phases.
 */
#include "zuda/components/div.h"

#include <limits>
#include <vector>

#include "phase_forms.h"
#include "zuda/element/window_seam.h"
#include "zuda/window/paint_context.h"

namespace zuda::components {

namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::Point;

using detail::text_to_push;

Pixels smaller(Pixels a, Pixels b) { return a.value < b.value ? a : b; }
Pixels larger(Pixels a, Pixels b) { return a.value > b.value ? a : b; }

// What the paint context's image-cache scope takes: the cache, held by the caller, or none.
const image::AnyImageCache* held(const std::optional<image::AnyImageCache>& cache) {
  // Points into the caller's optional, so that must stay alive for the whole scope.
  return cache ? &*cache : nullptr;
}

}  // namespace

std::optional<image::AnyImageCache> Div::provided_image_cache(window::Window& window, app::App& app) const {
  if (!image_cache_provider_) return std::nullopt;
  return image_cache_provider_(window, app);
}

element::LayoutRequest<Div::RequestLayoutState> Div::request_layout(const element::UniqueElementId* id,
                                                                    window::Window& window, app::App& app) {
  RequestLayoutState state;
  window::PaintContext& paint = window::paint_context(window);
  const std::optional<image::AnyImageCache> cache = provided_image_cache(window, app);
  const layout::LayoutId layout_id = paint.with_image_cache(held(cache), [&] {
    return interactivity_.request_layout(
        id, window, app, [&](const style::Style& style, window::Window& window, app::App& app) {
          // The children request layout within this div's text style so that they inherit it, and
          // before the div's own node, which needs their ids.
          paint.with_text_style(text_to_push(style), [&] {
            for (element::AnyElement& child : children_) {
              state.child_layout_ids.push_back(child.request_layout(window, app));
            }
          });
          return paint.request_layout(style, std::span<const layout::LayoutId>(state.child_layout_ids.begin(),
                                                                               state.child_layout_ids.size()),
                                      app);
        });
  });
  return {layout_id, std::move(state)};
}

Div::PrepaintState Div::prepaint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds,
                                 RequestLayoutState& layout_state, window::Window& window, app::App& app) {
  window::PaintContext& paint = window::paint_context(window);
  std::vector<Bounds<Pixels>> children_bounds;
  if (prepaint_listener_) children_bounds.reserve(children_.size());

  if (interactivity_.scroll_anchor) {
    // Taking off the offset in force gives a position that does not change with scrolling: y 120
    // under an offset of -30 is stored as 150.
    const Point<Pixels> offset = paint.element_offset();
    *interactivity_.scroll_anchor->last_origin->borrow_mut() = {bounds.origin.x - offset.x,
                                                                bounds.origin.y - offset.y};
  }

  // Without children the content is as large as the div, so there is nothing to scroll.
  geometry::Size<Pixels> content_size = bounds.size;
  if (!layout_state.child_layout_ids.empty()) {
    constexpr float kFar = std::numeric_limits<float>::max();
    Point<Pixels> lowest{Pixels(kFar), Pixels(kFar)};
    Point<Pixels> highest{};
    // The mutable borrow ends with this block, before scroll_to_active_item is called on the same
    // handle.
    std::optional<util::BorrowCell<ScrollHandleState>::RefMut> handle_state;
    if (interactivity_.scroll_handle) {
      // The list is rebuilt on each prepaint in child order, so an index into it is the child's
      // index.
      handle_state.emplace(interactivity_.scroll_handle->state().borrow_mut());
      (*handle_state)->child_bounds.clear();
    }
    for (const layout::LayoutId child : layout_state.child_layout_ids) {
      const Bounds<Pixels> child_bounds = paint.layout_bounds(child);
      lowest = {smaller(lowest.x, child_bounds.origin.x), smaller(lowest.y, child_bounds.origin.y)};
      highest = {larger(highest.x, child_bounds.origin.x + child_bounds.size.width),
                 larger(highest.y, child_bounds.origin.y + child_bounds.size.height)};
      if (handle_state) {
        (*handle_state)->child_bounds.push_back(child_bounds);
      } else if (prepaint_listener_) {
        children_bounds.push_back(child_bounds);
      }
    }
    // Children spanning x 10 to 60 and 60 to 200 give a content width of 190.
    content_size = {highest.x - lowest.x, highest.y - lowest.y};
  }
  // Must follow the loop, which refreshes the child bounds in the handle, and precede the
  // interactivity's prepaint, so that a changed scroll position can count in this frame.
  if (interactivity_.scroll_handle) interactivity_.scroll_handle->scroll_to_active_item();

  return interactivity_.prepaint(
      id, bounds, content_size, window, app,
      [&](const style::Style& style, Point<Pixels> scroll_offset, const std::optional<hitbox::Hitbox>& hitbox,
          window::Window& window, app::App& app) {
        // A hidden div still returns its hitbox, but its children are not prepainted and the
        // listener is not called.
        if (style.display == style::Display::None) return hitbox;
        window::paint_context(window).with_element_offset(scroll_offset, [&] {
          for (element::AnyElement& child : children_) (void)child.prepaint(window, app);
        });
        // Runs after the children's prepaint and outside the scroll offset; the bounds it gets
        // were collected before that offset was applied.
        if (prepaint_listener_) (*prepaint_listener_)(children_bounds, window, app);
        return hitbox;
      });
}

void Div::paint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds, RequestLayoutState&,
                PrepaintState& hitbox, window::Window& window, app::App& app) {
  const std::optional<image::AnyImageCache> cache = provided_image_cache(window, app);
  window::paint_context(window).with_image_cache(held(cache), [&] {
    interactivity_.paint(id, bounds, hitbox, window, app,
                         [&](const style::Style& style, window::Window& window, app::App& app) {
                           // Must match the test in prepaint, since hidden children were not
                           // prepared for painting.
                           if (style.display == style::Display::None) return;
                           for (element::AnyElement& child : children_) child.paint(window, app);
                         });
  });
}

}  // namespace zuda::components
