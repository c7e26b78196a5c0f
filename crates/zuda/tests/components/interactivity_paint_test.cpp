/*
 * Draws small trees of boxes and inspects what painting leaves in the window: the listeners,
 * hitboxes, element states and tab stops of the rendered frame, and the opacity and group hitboxes
 * in force while a leaf paints. The leaves made by `painting` act as probes that run a hook at
 * their place in the paint order, so a probe placed after a nested box shows whether the outer
 * value came back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "components/box_fixture.h"
#include "zuda/components/div.h"
#include "zuda/components/group_hitboxes.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using components::ElementState;
using window::Window;
using zuda::testing::StyledTestElement;

// A leaf that runs `hook(window, app)` when it paints.
StyledTestElement painting(std::function<void(Window&, App&)> hook) {
  return StyledTestElement(style::Style{}).on_paint(
      [hook = std::move(hook)](const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                               Window& window, App& app) { hook(window, app); });
}

std::size_t interactive_states(const window::Frame& frame) {
  std::size_t count = 0;
  // Keys carry the type of their state, so states of other types are left out; the comparison adds
  // 0 or 1.
  for (const auto& [key, state] : frame.element_states) count += key.type == xstd::TypeId::of<ElementState>();
  return count;
}

TEST(InteractivityPaint, AHiddenElementRegistersOnlyItsGroupHoverHandlerAndKeepsItsState) {
  BoxFixture f;
  bool painted_child = false;
  f.draw([&](Window&, App&) {
    Div hidden = sized_box(20, 20).child(painting([&](Window&, App&) { painted_child = true; }));
    hidden.interactivity().element_id = element::ElementId("hidden");
    hidden.style().visibility = style::Visibility::Hidden;
    // If the hidden box's own listener were registered, it would bring the mouse listener count
    // checked below to 2.
    hidden.interactivity().on_mouse_move([](auto&&...) {});
    hidden.interactivity().key_down_listeners.push_back(
        components::share_listener<void(const keyboard::KeyDownEvent&, dispatch::DispatchPhase, Window&, App&)>(
            [](auto&&...) {}));
    Div row = sized_box(100, 100).child(std::move(hidden).group_hover("row", [](style::StyleRefinement s) { return s; }));
    row.interactivity().group = xstd::SharedString("row");
    return row;
  });
  EXPECT_FALSE(painted_child);
  f.in_window([](Window& window, App&) {
    EXPECT_EQ(window.rendered_frame().mouse_listeners.size(), 1u);
    // The row has no id and therefore no state; the one entry is the hidden box's, kept although
    // its content was not painted.
    EXPECT_EQ(interactive_states(window.rendered_frame()), 1u);
  });
}

TEST(InteractivityPaint, OpacityMultipliesAndTheParentsReturnsAfter) {
  BoxFixture f;
  std::vector<float> seen;
  f.draw([&](Window&, App&) {
    const auto record = [&seen](Window& window, App&) { seen.push_back(window.element_opacity()); };
    Div inner = sized_box(10, 10).child(painting(record));
    inner.style().opacity = 0.5f;
    Div outer = sized_box(100, 100).child(std::move(inner)).child(painting(record));
    outer.style().opacity = 0.5f;
    return outer;
  });
  EXPECT_EQ(seen, (std::vector{0.25f, 0.5f}));
}

TEST(InteractivityPaint, KeyListenersAndContextsNeedNoHitbox) {
  BoxFixture f;
  std::vector<std::string> heard;
  const focus::FocusHandle focus = f.update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  f.draw([&](Window&, App&) {
    Div outer = sized_box(100, 100).key_context("Outer").child(sized_box(10, 10).focusable(focus));
    outer.interactivity().key_down_listeners.push_back(
        components::share_listener<void(const keyboard::KeyDownEvent&, dispatch::DispatchPhase, Window&, App&)>(
            [&heard](const keyboard::KeyDownEvent& event, dispatch::DispatchPhase phase, Window&, App&) {
              // Recording the bubble phase alone keeps a call in another phase from adding a
              // second "x".
              if (dispatch::is_bubble(phase)) heard.push_back(event.keystroke.key);
            }));
    return outer;
  });
  f.in_window([&](Window& window, App&) { window.focus(focus); });
  // Builds a frame with the focus in place before the key is typed, so the key travels from the
  // focused box up to the outer listener.
  f.redraw();
  (void)f.type(f.handle, "x");
  EXPECT_EQ(heard, std::vector<std::string>{"x"});
  f.in_window([&](Window& window, App&) {
    EXPECT_EQ(window.rendered_frame().hitboxes.size(), 1u) << "only the focusable box";
    const std::vector<keymap::KeyContext> contexts = window.context_stack();
    ASSERT_FALSE(contexts.empty());
    // The focusable box sets no context of its own, so the innermost context is the outer box's.
    EXPECT_TRUE(contexts.back().contains("Outer"));
    EXPECT_EQ(window.rendered_frame().tab_stops.operations().size(), 1u);
  });
}

TEST(InteractivityPaint, NestedGroupsResolveInnermostFirst) {
  BoxFixture f;
  std::vector<std::optional<hitbox::HitboxId>> seen;
  f.draw([&](Window&, App&) {
    const auto record = [&seen](Window&, App& app) {
      seen.push_back(components::GroupHitboxes::get(xstd::SharedString("row"), app));
    };
    Div inner = sized_box(10, 10).child(painting(record));
    inner.interactivity().group = xstd::SharedString("row");
    Div outer = sized_box(100, 100).child(std::move(inner)).child(painting(record));
    outer.interactivity().group = xstd::SharedString("row");
    return outer;
  });
  const std::vector<hitbox::Hitbox> hitboxes =
      f.in_window([](Window& window, App&) { return window.rendered_frame().hitboxes; });
  ASSERT_EQ(hitboxes.size(), 2u);
  // The outer box's hitbox comes first in the frame and the inner box's second, while the inner
  // probe paints before the outer one; hence the order 1, 0.
  EXPECT_EQ(seen, (std::vector<std::optional<hitbox::HitboxId>>{hitboxes[1].id, hitboxes[0].id}));
  // Once the frame is done the name resolves to nothing, so both pushes have been popped.
  EXPECT_EQ(f.update([](AppManager& manager) {
              return components::GroupHitboxes::get(xstd::SharedString("row"), manager.app());
            }),
            std::nullopt);
}

TEST(InteractivityPaintDeathTest, PoppingANeverPushedGroupStops) {
  // The statement runs in a child process, so the fixture is built inside it; the text is matched
  // against what that process writes to stderr.
  EXPECT_DEATH(
      {
        AppFixture f;
        f.update([](AppManager& manager) { components::GroupHitboxes::pop(xstd::SharedString("nowhere"), manager.app()); });
      },
      "never pushed");
}

}  // namespace
}  // namespace zuda::tests
