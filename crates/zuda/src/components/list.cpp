/*
 * Draws a scrollable list as one box whose items are laid out by its shared list state, not by the
 * window's layout pass. The style resolved while requesting layout is handed to prepaint, which
 * has the state measure and place the items. Paint then draws the placed items and registers a
 * wheel handler that scrolls the state from the anchor this frame was drawn with.
 */
#include "zuda/components/list.h"

#include <utility>

#include "phase_forms.h"
#include "geometry/absolute_length.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace zuda::components {

namespace {

using geometry::Bounds;
using geometry::Pixels;

}  // namespace

element::LayoutRequest<style::Style> List::request_layout(const element::UniqueElementId*, window::Window& window,
                                                          app::App& app) {
  style::Style style;
  style.refine(style_);
  // The list's own box is requested here; items wait for prepaint, when the bounds are known.
  const layout::LayoutId layout_id = window.with_text_style(
      detail::text_to_push(style), [&] { return window.request_layout(style, std::nullopt, app); });
  return {layout_id, std::move(style)};
}

ListPrepaintState List::prepaint(const element::UniqueElementId*, const Bounds<Pixels>& bounds, style::Style& style,
                                 window::Window& window, app::App& app) {
  // Inserted ahead of the items' hitboxes, which are added while `prepaint_items` runs.
  hitbox::Hitbox hitbox = window.insert_hitbox(bounds, hitbox::HitboxBehavior::Normal);
  const geometry::Edges<Pixels> padding = style.padding.to_pixels(
      geometry::Size<geometry::AbsoluteLength>{bounds.size.width, bounds.size.height}, window.rem_size());
  ListLayoutResult layout = state_.prepaint_items({}, bounds, padding, render_item_, window, app);
  return {std::move(hitbox), std::move(layout)};
}

void List::paint(const element::UniqueElementId*, const Bounds<Pixels>& bounds, style::Style&,
                 ListPrepaintState& prepainted, window::Window& window, app::App& app) {
  // Read during paint because the wheel handler runs later and needs the view to invalidate.
  const entity::EntityId view = window.current_view();
  window.with_content_mask(hitbox::ContentMask{bounds}, [&] {
    // A scroll that changes nothing else moves what was drawn last frame.
    const geometry::Point<Pixels> scrolled = state_.offset();
    window.mark_scrolled(state_.identity(), bounds,
                         {bounds.origin.x + scrolled.x, bounds.origin.y + scrolled.y});
    for (ItemLayout& item : prepainted.layout.item_layouts) item.element.paint(window, app);
  });

  // Every event until the next frame starts from this frame's anchor, so
  // the deltas are added up rather than each replacing the last.
  window.on_mouse_event<mouse::ScrollWheelEvent>(
      [state = state_, scroll_top = prepainted.layout.scroll_top, height = bounds.size.height,
       hitbox = prepainted.hitbox, view, accumulated = mouse::ScrollDelta(mouse::ScrollDelta::Lines{})](
          const mouse::ScrollWheelEvent& event, dispatch::DispatchPhase phase, window::Window& window,
          app::App&) mutable {
        if (!dispatch::is_bubble(phase) || !hitbox.should_handle_scroll(window.mouse_hit_test())) return;
        // Two wheel events of -10 and -15 px before the next frame give -25 from the same
        // `scroll_top`. Passing each delta alone would end at 15 px, losing the first.
        accumulated = accumulated.coalesce(event.delta);
        // The captured `state` shares its data with `state_`, so the next prepaint starts from the
        // anchor set here.
        state.scroll({}, scroll_top, height, accumulated.pixel_delta(kLineHeight), view, window);
      });
}

}  // namespace zuda::components
