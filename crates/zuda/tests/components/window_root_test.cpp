// The window root (content, floating contents, Tab navigation) and the
// window border, drawn in a real window.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_fixture.h"
#include "components/box_fixture.h"
#include "zuda/components/div.h"
#include "zuda/components/focus_tab.h"
#include "zuda/components/window_border.h"
#include "zuda/components/window_root.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/element/any_view.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using components::WindowRoot;
using geometry::px;
using windowing::ResizeEdge;
using window::Window;

color::Hsla shade(float hue) { return {hue, 1.0f, 0.5f, 1.0f}; }

// A box of its own colour filling its parent, around what `content` adds.
struct ShadeView {
  static constexpr std::string_view type_name = "zuda::tests::ShadeView";
  float hue = 0;
  // May be empty, as it is for the floating views, which draw the bare box. Calling an empty
  // std::function throws, hence the check in render().
  std::function<Div(Div, Window&, App&)> content;

  Div render(Window& window, Context<ShadeView>& cx) {
    Div box = std::move(sized_box(30, 30)).bg(shade(hue));
    if (content) return content(std::move(box), window, cx.app());
    return box;
  }
};

// Opens a window whose root is a WindowRoot around a ShadeView of hue 0.1. That view calls back
// into the fixture's content when it renders, so a test can assign content after the window exists
// and see it after the next redraw().
struct RootFixture : ::testing::Test, AppFixture {
  std::function<Div(Div, Window&, App&)> content;
  // The initializer runs while the fixture is being constructed and captures `this`, so content,
  // which the view reads, is declared first. The AppFixture base, a base class, is complete by
  // then.
  windowing::AnyWindowHandle handle = update([this](AppManager& manager) {
    return *manager.new_window(window::window_builder([this](Window&, App& app) {
      Entity<ShadeView> view =
          app.new_entity<ShadeView>([this](Context<ShadeView>&) { return ShadeView{0.1f, [this](Div box, Window& window, App& app) {
                                                                      if (content) return content(std::move(box), window, app);
                                                                      return box;
                                                                    }}; });
      return WindowRoot(element::AnyView(view));
    }));
  });

  template <typename F>
  auto in_window(F f) {
    return *update_window(handle, std::move(f));
  }
  void redraw() {
    in_window([](Window& window, App& app) {
      window.refresh();
      window.draw(app);
    });
  }
  zuda::testing::TestWindow& native() { return *platform->window(handle); }
  // Keeps the scene's order, on which the drawing test relies to tell what was drawn after what,
  // and skips quads whose fill is not a solid colour.
  std::vector<color::Hsla> quad_colours() {
    return in_window([](Window& window, App&) {
      std::vector<color::Hsla> colours;
      for (const scene::Quad& quad : window.rendered_frame().scene.quads()) {
        if (quad.fill.fill_type == scene::FillType::Solid) colours.push_back(quad.fill.color);
      }
      return colours;
    });
  }
  // Goes through window_root_of(), so the window's root has to be a WindowRoot. The new view has
  // no content of its own, and its hue is what a test recognises it by.
  void add_popper(const element::UniqueElementId& id, float hue) {
    in_window([&](Window& window, App& app) {
      Entity<ShadeView> view = app.new_entity<ShadeView>([&](Context<ShadeView>&) { return ShadeView{hue, {}}; });
      components::window_root_of(window).update(
          app, [&](WindowRoot& root, Context<WindowRoot>&) { root.add_popper_content(id, element::AnyView(view)); });
    });
  }
};

const element::UniqueElementId kMenu({element::ElementId("menu")});
const element::UniqueElementId kDialog({element::ElementId("dialog")});

TEST_F(RootFixture, DrawsTheContentThenTheFloatingContentsInOpeningOrder) {
  add_popper(kMenu, 0.3f);
  add_popper(kDialog, 0.5f);
  // kMenu is added a second time with another hue. This neither replaces nor moves the first
  // entry: the expected colours hold both 0.3 and 0.7, in the order of the calls.
  add_popper(kMenu, 0.7f);
  redraw();
  EXPECT_EQ(quad_colours(), (std::vector<color::Hsla>{shade(0.1f), shade(0.3f), shade(0.5f), shade(0.7f)}));

  in_window([](Window& window, App& app) {
    components::window_root_of(window).update(app, [](WindowRoot& root, Context<WindowRoot>&) {
      // An id without an entry is ignored. The next call drops both kMenu entries at once, which
      // leaves the content's 0.1 and the dialog's 0.5.
      root.remove_popper_content(element::UniqueElementId({element::ElementId("unknown")}));
      root.remove_popper_content(kMenu);
    });
  });
  redraw();
  EXPECT_EQ(quad_colours(), (std::vector<color::Hsla>{shade(0.1f), shade(0.5f)}));
  EXPECT_EQ(native().client_inset(), px(0)) << "the border sets the client inset";
}

TEST_F(RootFixture, TabAndShiftTabMoveThroughTheStopsAndWrap) {
  std::vector<focus::FocusHandle> stops = update([](AppManager& manager) {
    std::vector<focus::FocusHandle> handles;
    for (int i = 0; i < 3; ++i) handles.push_back(manager.app().new_focus_handle().tab_stop(true));
    return handles;
  });
  // Runs on each render, but takes its handles from outside. Handles made anew in here would have
  // other focus ids, and the focus would be lost between redraws.
  content = [&](Div box, Window&, App&) {
    for (const focus::FocusHandle& stop : stops) box = std::move(box).child(sized_box(5, 5).focusable(stop));
    return box;
  };
  // The Tab bindings must be in place before the first type(), and the redraw after it puts the
  // three stops into a frame for the keys to move through.
  update([](AppManager& manager) { components::focus_tab::init_focus_tab(manager.app()); });
  redraw();

  const auto focused_stop = [&]() -> int {
    return in_window([&](Window& window, App&) {
      for (std::size_t i = 0; i < stops.size(); ++i) {
        if (window.is_focused(stops[i].focus_id())) return static_cast<int>(i);
      }
      return -1;
    });
  };
  // With nothing focused, keyboard use starts at either end of the tab order.
  type(handle, "shift-tab");
  redraw();
  EXPECT_EQ(focused_stop(), 2);
  // Clears the focus so that the next key starts from nothing again: shift-tab went to the last
  // stop, 2, and tab must now go to the first, 0.
  in_window([](Window& window, App&) { window.blur(); });
  redraw();
  type(handle, "tab");
  redraw();
  EXPECT_EQ(focused_stop(), 0);
  // The steps run on from stop 0 and build on one another: tab goes to 1, to 2 and wraps to 0,
  // then shift-tab wraps back to 2 and goes on to 1.
  const struct {
    const char* keystroke;
    int expected;
  } steps[] = {{"tab", 1}, {"tab", 2}, {"tab", 0}, {"shift-tab", 2}, {"shift-tab", 1}};
  for (const auto& step : steps) {
    type(handle, step.keystroke);
    redraw();
    EXPECT_EQ(focused_stop(), step.expected) << step.keystroke;
  }
}

TEST_F(RootFixture, AnElementThatHandlesTabKeepsTheFocus) {
  const focus::FocusHandle first = update([](AppManager& manager) { return manager.app().new_focus_handle().tab_stop(true); });
  const focus::FocusHandle second = update([](AppManager& manager) { return manager.app().new_focus_handle().tab_stop(true); });
  int handled = 0;
  content = [&](Div box, Window&, App&) {
    Div keeper = sized_box(5, 5).focusable(first);
    // The listener does nothing but count, and it neither moves the focus nor stops the action
    // explicitly. Having a bubble-phase listener on the focused box is enough to keep the root
    // from moving the focus.
    keeper.interactivity().action_listeners.push_back(components::ActionListener{
        xstd::TypeId::of<components::focus_tab::Tab>(),
        components::share_listener<void(const action::Action&, dispatch::DispatchPhase, Window&, App&)>(
            [&](const action::Action&, dispatch::DispatchPhase phase, Window&, App&) {
              if (dispatch::is_bubble(phase)) ++handled;
            })});
    // The second stop gives Tab somewhere to go. With a single stop, wrapping round would leave
    // `first` focused as well, and the final check would prove nothing.
    return std::move(box).child(std::move(keeper)).child(sized_box(5, 5).focusable(second));
  };
  update([](AppManager& manager) { components::focus_tab::init_focus_tab(manager.app()); });
  redraw();
  in_window([&](Window& window, App&) { window.focus(first); });
  redraw();
  type(handle, "tab");
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(in_window([&](Window& window, App&) { return window.is_focused(first.focus_id()); }));
}

TEST(FocusTab, TheBindingsHaveNoContext) {
  const std::vector<keymap::KeyBinding> bindings = components::focus_tab::key_bindings();
  // An assertion that ends the test, because the indexing below would run past the end of a
  // shorter vector.
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0].action().name(), "focus_tab::Tab");
  EXPECT_EQ(bindings[1].action().name(), "focus_tab::ShiftTab");
  // A binding without a predicate is not tied to a key context, so Tab works wherever the focus
  // is.
  EXPECT_EQ(bindings[0].predicate(), nullptr);
  EXPECT_EQ(bindings[1].predicate(), nullptr);
}

// BoxFixture's window has something other than a WindowRoot as its root. window_root_of() answers
// that by ending the process, not with an error value.
struct WindowRootDeathTest : ::testing::Test, BoxFixture {};

TEST_F(WindowRootDeathTest, AnotherRootViewStops) {
  EXPECT_DEATH(in_window([](Window& window, App&) { (void)components::window_root_of(window); }),
               "root should be window root");
}

//-----------------------------------------------------------------------------
// Border
//-----------------------------------------------------------------------------

TEST(ComputeResizeEdge, InsetZeroHitsOnlyOutsideTheWindow) {
  const geometry::Size<geometry::Pixels> size{px(200), px(100)};
  // The limits themselves count as inside: (0, 0) and (200, 100) give no edge. Being outside on
  // both axes gives a corner, and NaN, which compares false with any limit, gives none.
  const struct {
    float x, y;
    std::optional<ResizeEdge> expected;
  } cases[] = {
      {100, 50, std::nullopt}, {0, 0, std::nullopt},          {200, 100, std::nullopt},
      {-1, -1, ResizeEdge::TopLeft}, {201, -1, ResizeEdge::TopRight}, {100, -1, ResizeEdge::Top},
      {-1, 101, ResizeEdge::BottomLeft}, {201, 101, ResizeEdge::BottomRight}, {100, 101, ResizeEdge::Bottom},
      {-1, 50, ResizeEdge::Left},  {201, 50, ResizeEdge::Right}, {NAN, 50, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(components::compute_resize_edge({px(c.x), px(c.y)}, px(0), size), c.expected) << c.x << ", " << c.y;
  }
  // A 5 px margin on the untiled sides only.
  const geometry::Edges<geometry::Pixels> insets = components::resize_insets(windowing::Tiling{.top = true});
  EXPECT_EQ(components::compute_resize_edge({px(100), px(2)}, insets, size), std::nullopt);
  // With the top tiled, y = 2 lies in no margin, so x alone decides: Left, not TopLeft. At (198,
  // 98) both coordinates are past the far margins, which begin at 195 and 95, hence the corner.
  EXPECT_EQ(components::compute_resize_edge({px(2), px(2)}, insets, size), ResizeEdge::Left);
  EXPECT_EQ(components::compute_resize_edge({px(198), px(98)}, insets, size), ResizeEdge::BottomRight);
}

// A window whose root is a border around a box that records pointer moves.
struct BorderFixture : ::testing::Test, BoxFixture {
  int outer_moves = 0;
  int inner_moves = 0;

  void draw_border() {
    // The enclosing box takes the viewport's size, so that points near the window's edge reach the
    // border. The border's listener and the inner box's count separately, which shows how far a
    // move travels.
    draw([this](Window& window, App&) {
      const geometry::Size<geometry::Pixels> size = window.viewport_size();
      return box_at(0, 0, size.width.value, size.height.value)
          .child(components::window_border()
                     .on_mouse_move([this](const mouse::MouseMoveEvent&, Window&, App&) { ++outer_moves; })
                     .child(sized_box(50, 50).on_mouse_move(
                         [this](const mouse::MouseMoveEvent&, Window&, App&) { ++inner_moves; })));
    });
  }
  zuda::testing::TestWindow& native() { return *platform->window(handle); }
  // Picks the resize calls out of the platform's log in call order, so that other native requests
  // cannot disturb a comparison.
  std::vector<std::string> resize_requests() {
    std::vector<std::string> requests;
    for (const std::string& request : native().native_requests()) {
      if (request.starts_with("start_window_resize")) requests.push_back(request);
    }
    return requests;
  }
  void press(float x, float y, mouse::MouseButton button) {
    send(handle, mouse::MouseDownEvent{.button = button, .position = {px(x), px(y)}, .modifiers = {}, .click_count = 1,
                                       .first_mouse = false});
  }
};

TEST_F(BorderFixture, ServerSideDecorationsAddNothingButStopPointerMoves) {
  draw_border();
  move_to(10, 10);
  EXPECT_EQ(inner_moves, 1);
  EXPECT_EQ(outer_moves, 0) << "the inner box stops the move";
  // Both the move and the press fall 2 px from the left edge, where client-side decorations would
  // start a resize. The empty request list is therefore due to the decoration mode, not to the
  // position.
  move_to(2, 100);
  press(2, 100, mouse::MouseButton::Left);
  EXPECT_TRUE(resize_requests().empty());
  EXPECT_EQ(native().client_inset(), px(0));
  in_window([](Window& window, App&) {
    EXPECT_EQ(window.rendered_frame().scene.shadows().size(), 0u);
    for (const scene::Quad& quad : window.rendered_frame().scene.quads()) {
      EXPECT_EQ(quad.border_widths, scene::ScaledEdges{});
    }
  });
}

TEST_F(BorderFixture, ClientSideDecorationsPullTheUntiledEdgesFromInside) {
  native().set_decorations(windowing::Decorations::client(windowing::Tiling{.right = true}));
  draw_border();
  const geometry::Size<geometry::Pixels> size = in_window([](Window& window, App&) { return window.viewport_size(); });
  const float right = size.width.value;
  const float bottom = size.height.value;

  move_to(2, bottom / 2);
  // The cursor is read after a frame drawn with the pointer already at x = 2, inside the left
  // margin.
  redraw();
  EXPECT_EQ(platform->cursor_styles().back(), style::CursorStyle::ResizeLeftRight);
  press(2, bottom / 2, mouse::MouseButton::Right);
  press(2, bottom / 2, mouse::MouseButton::Left);
  press(right / 2, bottom - 2, mouse::MouseButton::Left);
  press(right - 2, bottom / 2, mouse::MouseButton::Left);  // the tiled right side
  press(right / 2, bottom / 2, mouse::MouseButton::Left);
  // Five presses leave two requests: the right button, the tiled side and the middle of the window
  // start nothing.
  EXPECT_EQ(resize_requests(),
            (std::vector<std::string>{"start_window_resize(Left)", "start_window_resize(Bottom)"}));
  in_window([](Window& window, App&) { EXPECT_EQ(window.rendered_frame().scene.shadows().size(), 0u); });

  // One tiled side was enough to leave the shadow out; with no side tiled, exactly one is drawn.
  native().set_decorations(windowing::Decorations::client(windowing::Tiling{}));
  redraw();
  in_window([](Window& window, App&) { EXPECT_EQ(window.rendered_frame().scene.shadows().size(), 1u); });
}

}  // namespace
}  // namespace zuda::tests
