#pragma once

// A plain floating content for the popper tests, and what the tests read
// off a drawn frame.
//
// TestContent draws its backdrop (no background: invisible) and a panel box
// of its own colour, placed by the anchor it was handed. A DismissEvent
// marks it dismissed; it then reports DismissCompletedEvent at its next
// render, as a list does, and counts every completion it emitted.

#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "headless/popper/popper_anchor.h"
#include "headless/popper/popper_backdrop.h"
#include "headless/popper/popper_root.h"
#include "headless/testing/popper.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/scene/primitives.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::tests {

inline color::Hsla shade(float hue, float alpha = 1.0f) { return {hue, 1.0f, 0.5f, alpha}; }

struct TestContent {
  static constexpr std::string_view type_name = "headless::tests::TestContent";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;

  explicit TestContent(zuda::focus::FocusHandle focus) : focus(std::move(focus)) {}

  zuda::focus::FocusHandle focus;
  popper::SharedPopperAnchor anchor = zuda::util::make_shared_cell<popper::PopperAnchor>();
  float hue = 0.6f;
  float width = 120;
  float height = 60;
  bool dismissed = false;
  int completions = 0;
  std::optional<zuda::subscription::Subscription> on_dismiss;
  // What a content writes into the anchor before it renders (a dialog its
  // centre width, a drawer its edge).
  std::function<void(popper::PopperAnchor&)> adjust_anchor;
  std::optional<color::Hsla> backdrop_colour;  // none: an invisible backdrop

  void set_popper_anchor_(popper::SharedPopperAnchor live) { anchor = std::move(live); }
  zuda::focus::FocusHandle focus_handle() const { return focus; }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<TestContent>& cx) {
    if (dismissed) {
      dismissed = false;  // one completion per dismissal
      ++completions;
      cx.emit(zuda::event::DismissCompletedEvent{});
    }
    zuda::components::Div panel = zuda::testing::sized_box(width, height).bg(shade(hue));
    panel = std::move(panel).focusable(focus);
    if (adjust_anchor) adjust_anchor(*anchor->borrow_mut());
    const popper::PopperAnchor placed = *anchor->borrow();
    popper::PopperBackdrop backdrop = popper::popper_backdrop(cx.entity_id());
    if (backdrop_colour) backdrop = std::move(backdrop).bg(*backdrop_colour);
    return placed.render(zuda::element::into_any_element(std::move(backdrop)),
                         zuda::element::into_any_element(std::move(panel)), window);
  }
};

inline zuda::entity::Entity<TestContent> test_content(zuda::app::App& app, float hue = 0.6f,
                                                      std::function<void(popper::PopperAnchor&)> adjust_anchor = {}) {
  return app.new_entity<TestContent>([&](zuda::entity::Context<TestContent>& cx) {
    TestContent content(app.new_focus_handle());
    content.hue = hue;
    content.adjust_anchor = std::move(adjust_anchor);
    content.on_dismiss = cx.template on_event<zuda::event::DismissEvent>(
        [](TestContent& content, const zuda::event::DismissEvent&, zuda::entity::Context<TestContent>& cx) {
          content.dismissed = true;
          cx.notify();
        });
    return content;
  });
}

inline bool same_colour(const color::Hsla& a, const color::Hsla& b) {
  constexpr float kClose = 1e-3f;
  return std::abs(a.h - b.h) < kClose && std::abs(a.s - b.s) < kClose && std::abs(a.l - b.l) < kClose;
}

// The bounds and alpha of the solid quads of `colour` (any alpha) in the last frame.
struct DrawnQuad {
  geometry::Bounds<geometry::Pixels> bounds;
  float alpha;
  float mask_top;  // where the content mask it was drawn under begins
};
inline std::vector<DrawnQuad> quads_of(testing::PopperScenario& scenario, const color::Hsla& colour) {
  return scenario.update([&](zuda::window::Window& window, zuda::app::App&) {
    std::vector<DrawnQuad> found;
    for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
      if (quad.fill.fill_type != zuda::scene::FillType::Solid || !same_colour(quad.fill.color, colour)) continue;
      found.push_back({{{geometry::px(quad.bounds.origin.x.value), geometry::px(quad.bounds.origin.y.value)},
                        {geometry::px(quad.bounds.size.width.value), geometry::px(quad.bounds.size.height.value)}},
                       quad.fill.color.a, quad.content_mask.bounds.origin.y.value});
    }
    return found;
  });
}

}  // namespace headless::tests
