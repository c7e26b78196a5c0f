/*
 * Checks how an Interactivity record turns its settings into behaviour: whether it needs a hitbox,
 * which style it resolves to, and how it handles presses, tooltips, scrolling and focus. Some
 * tests call its methods directly inside a window with a hand-made ElementState; others draw a box
 * and read the painted quads or the rendered frame. State that outlasts a frame sits in shared
 * cells or under the element's id, so tests keep a second holder of the cell, or draw twice with
 * the same id, to see what persisted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/box_fixture.h"
#include "zuda/app/drag.h"
#include "zuda/components/interactivity.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::ClickedState;
using components::ElementState;
using components::Interactivity;
using geometry::px;
using window::Window;

// The two colours differ so that a resolved or painted colour tells which style won.
constexpr color::Hsla kRed{0.0f, 1.0f, 0.5f, 1.0f};
constexpr color::Hsla kBlue{0.66f, 1.0f, 0.5f, 1.0f};

template <typename Signature>
auto ignore() {
  // Generic parameters let one empty lambda serve whichever listener signature a test names.
  return components::share_listener<Signature>([](auto&&...) {});
}

// A drag of a T, shown as a root view.
template <typename T>
app::Drag drag_of(App& app) {
  // `value_type` has to name the same T as `value`, because drag-over styles are chosen by
  // comparing type ids. The value itself is default-constructed, so T needs a default constructor.
  return app::Drag{.value = std::make_shared<T>(),
                   .value_type = xstd::TypeId::of<T>(),
                   .view = element::AnyView(app.new_entity<RootView>([](Context<RootView>&) { return RootView{}; })),
                   .cursor_offset = {},
                   .cursor_style = std::nullopt};
}

TEST(InteractivityHitbox, EachConditionAloneGivesAHitboxAndKeyListenersGiveNone) {
  AppFixture f;
  const windowing::AnyWindowHandle handle = f.open_window("hitbox");
  (void)*f.update_window(handle, [&](Window&, App& app) {
    using Setup = std::function<void(Interactivity&, style::Style&)>;
    // A setup gets both the record and the resolved style because the cursor condition lives in
    // the style and the others in the record. Several listeners are null: for this question it
    // counts that they are set, not what they do.
    const struct {
      const char* name;
      Setup setup;
    } conditions[] = {
        {"focus handle", [&](Interactivity& i, style::Style&) { i.focus_handle = app.new_focus_handle(); }},
        {"occludes the mouse", [](Interactivity& i, style::Style&) { i.occlude_mouse(); }},
        {"window control", [](Interactivity& i, style::Style&) { i.window_control_area(windowing::WindowControlArea::Drag); }},
        {"cursor", [](Interactivity&, style::Style& s) { s.mouse_cursor = style::CursorStyle::PointingHand; }},
        {"group", [](Interactivity& i, style::Style&) { i.group = xstd::SharedString("row"); }},
        {"scroll offset", [](Interactivity& i, style::Style&) { i.scroll_offset = util::make_shared_cell<geometry::Point<geometry::Pixels>>(); }},
        {"hover style", [](Interactivity& i, style::Style&) { i.hover_style = components::StyleBox(style::StyleRefinement{}); }},
        {"group hover style", [](Interactivity& i, style::Style&) { i.group_hover_style = components::GroupStyle{"row", {}}; }},
        {"hover listener", [](Interactivity& i, style::Style&) { i.hover_listener = ignore<void(bool, Window&, App&)>(); }},
        {"mouse listener", [](Interactivity& i, style::Style&) { i.on_mouse_move([](auto&&...) {}); }},
        {"click listener", [](Interactivity& i, style::Style&) { i.on_click([](auto&&...) {}); }},
        {"drag source", [](Interactivity& i, style::Style&) { i.drag_listener = components::DragSource{nullptr, xstd::TypeId::of<int>(), nullptr}; }},
        {"drop listener", [](Interactivity& i, style::Style&) { i.drop_listeners.push_back({xstd::TypeId::of<int>(), nullptr}); }},
        {"tooltip", [](Interactivity& i, style::Style&) { i.tooltip_builder = components::TooltipBuilder{}; }},
    };
    for (const auto& condition : conditions) {
      // A new record and style for each condition, so that a hitbox can come from that one setting
      // alone.
      Interactivity interactivity;
      style::Style style;
      condition.setup(interactivity, style);
      EXPECT_TRUE(interactivity.should_insert_hitbox(style)) << condition.name;
    }

    Interactivity keys_only;
    keys_only.key_down_listeners.push_back(ignore<void(const keyboard::KeyDownEvent&, dispatch::DispatchPhase, Window&, App&)>());
    keys_only.action_listeners.push_back({xstd::TypeId::of<int>(), nullptr});
    keys_only.active_style = components::StyleBox(style::StyleRefinement{});
    keys_only.focus_style = components::StyleBox(style::StyleRefinement{});
    keys_only.drag_over_styles.push_back({xstd::TypeId::of<int>(), nullptr});
    // Key and action listeners, pressed and focus styles and drag-over styles give no hitbox even
    // together. The click listener added next to the same record tips the answer, so the false
    // result is not due to the record being unable to get one.
    EXPECT_FALSE(keys_only.should_insert_hitbox(style::Style{}));
    keys_only.on_click([](auto&&...) {});
    EXPECT_TRUE(keys_only.should_insert_hitbox(style::Style{}));
  });
}

TEST(InteractivityRecord, CopiesShareListenersButNotLists) {
  Interactivity original;
  original.on_click([](auto&&...) {});
  original.hover_style = components::StyleBox(style::StyleRefinement{}.bg(kRed));
  Interactivity copy = original;
  // Copying shares the listener itself, so the two compare equal, but makes a second style of
  // equal value behind a different pointer.
  EXPECT_EQ(copy.click_listeners.front(), original.click_listeners.front());
  EXPECT_NE(copy.hover_style.get(), original.hover_style.get());
  EXPECT_EQ(*copy.hover_style, *original.hover_style);

  // The lists are separate: emptying the copy's leaves the original with its one listener.
  copy.on_click_reset_();
  EXPECT_TRUE(copy.click_listeners.empty());
  EXPECT_EQ(original.click_listeners.size(), 1u);

  original.on_drag_reset_();  // none to reset: nothing else changes
  EXPECT_FALSE(original.drag_listener.has_value());
  EXPECT_EQ(original.click_listeners.size(), 1u);

  // An element without an id falls back to the integer id 0.
  EXPECT_EQ(Interactivity().element_id_or_default(), element::ElementId(std::size_t{0}));
}

// The text colour and font size a resolved style gives its content.
struct TextLook {
  std::optional<color::Hsla> color;
  std::optional<geometry::AbsoluteLength> font_size;
  std::optional<style::Background> background;
};

TextLook look(const style::Style& style) { return {style.text.color, style.text.font_size, style.background}; }

TEST(InteractivityStyle, HoverMergesTheTextAndActiveReplacesIt) {
  BoxFixture f;
  f.in_window([](Window& window, App& app) {
    Interactivity interactivity;
    style::StyleRefinement& base = interactivity.style();
    // The base gives a font size and no colour, the refinement a colour and no font size, so the
    // result shows how the two text parts were combined. Hover keeps 20 px and adds blue; the
    // pressed look takes the refinement's text whole, which leaves the font size unset.
    base.text.emplace().font_size = px(20);
    base.background = kRed;
    style::StyleRefinement colour_only;
    colour_only.text.emplace().color = kBlue;
    interactivity.hover_style = components::StyleBox(colour_only);
    interactivity.active_style = components::StyleBox(colour_only);

    ElementState hovered;
    // The hover flag is filled in by hand and the hitbox argument is null, so the look here comes
    // from the stored state and not from the pointer.
    hovered.hover_state = util::make_shared_cell<bool>(true);
    const TextLook hover = look(interactivity.compute_style_internal(nullptr, &hovered, window, app));
    EXPECT_EQ(hover.color, kBlue);
    EXPECT_EQ(hover.font_size, geometry::AbsoluteLength(px(20)));

    ElementState pressed;
    pressed.clicked_state = util::make_shared_cell<ClickedState>(ClickedState{false, true});
    const TextLook active = look(interactivity.compute_style_internal(nullptr, &pressed, window, app));
    EXPECT_EQ(active.color, kBlue);
    EXPECT_EQ(active.font_size, std::nullopt);

    // Without an element state there is no hover or pressed look; the
    // state's cells are made on first use.
    EXPECT_EQ(look(interactivity.compute_style_internal(nullptr, nullptr, window, app)).color, std::nullopt);
    // An empty state gains both cells just by resolving a style, and they start out as not hovered
    // and not pressed.
    ElementState fresh;
    (void)interactivity.compute_style_internal(nullptr, &fresh, window, app);
    ASSERT_TRUE(fresh.hover_state && fresh.clicked_state);
    EXPECT_FALSE(*fresh.hover_state->borrow());
    EXPECT_EQ(*fresh.clicked_state->borrow(), ClickedState{});
  });
}

// Puts `state` under `id` in the frame being built, runs `phase`, and
// returns the state the phase left there.
ElementState across_phase(Window& window, const element::UniqueElementId& id, ElementState state,
                          const std::function<void()>& phase) {
  // The callback returns a pair of the caller's result and the state to store; the 0 is a result
  // nobody uses.
  window.with_element_state<ElementState>(id, [&](std::optional<ElementState>, Window&) {
    return std::pair<int, ElementState>(0, std::move(state));
  });
  phase();
  // Returns one copy to the caller and stores the other, so reading does not remove the state.
  // `*kept` relies on the phase having left a state under `id`.
  return window.with_element_state<ElementState>(id, [](std::optional<ElementState> kept, Window&) {
    return std::pair<ElementState, ElementState>(*kept, *kept);
  });
}

TEST(InteractivityPhases, ADragCancelsThePressAndAMissingBuilderDropsTheTooltip) {
  BoxFixture f;
  // The drag has to be active before the layout phase, which is where the press is expected to be
  // gone already.
  f.update([](AppManager& manager) { manager.app().set_drag(drag_of<int>(manager.app())); });
  f.in_window([](Window& window, App& app) {
    const element::UniqueElementId id({element::ElementId("pressed")});
    ElementState pressed;
    // The state starts with a press, a pending mouse-down and a tooltip, so the checks after the
    // phases show values being cleared and not merely absent from the start.
    pressed.clicked_state = util::make_shared_cell<ClickedState>(ClickedState{true, true});
    pressed.pending_mouse_down = util::make_shared_cell<std::optional<mouse::MouseDownEvent>>(mouse::MouseDownEvent{});
    pressed.active_tooltip = std::make_shared<tooltip::ActiveTooltipCell>();
    Interactivity interactivity;
    interactivity.active_style = components::StyleBox(style::StyleRefinement{}.bg(kRed));
    const ElementState after = across_phase(window, id, pressed, [&] {
      (void)interactivity.request_layout(&id, window, app, [](const style::Style& style, Window& window, App& app) {
        EXPECT_FALSE(style.background.has_value()) << "no pressed look";
        return window.request_layout(style, std::nullopt, app);
      });
      interactivity.prepaint(&id, {}, {}, window, app, [](auto&&...) {});
    });
    EXPECT_EQ(*after.clicked_state->borrow(), ClickedState{});
    EXPECT_FALSE(after.pending_mouse_down->borrow()->has_value());
    // The record has no tooltip builder, so the tooltip kept from an earlier frame is let go.
    EXPECT_EQ(after.active_tooltip, nullptr) << "no tooltip builder any more";
    EXPECT_EQ(interactivity.active, false);
    EXPECT_FALSE(interactivity.tooltip_id.has_value());

    // Without an id there is no state, so never a pressed look.
    EXPECT_FALSE(interactivity.compute_style(nullptr, nullptr, window, app).background.has_value());
  });
}

TEST(InteractivityStyle, HoverShowsWhileHoveredAndNotDuringADrag) {
  BoxFixture f;
  // Outside the 100 × 100 box, so the first draw shows the base colour.
  f.move_to(300, 300);
  f.draw([](Window&, App&) {
    components::Div box = sized_box(100, 100);
    box.style().background = kRed;
    return std::move(box).hover([](style::StyleRefinement s) { return std::move(s).bg(kBlue); });
  });
  ASSERT_EQ(f.quads().size(), 1u);
  EXPECT_EQ(f.quads()[0].fill.color, kRed);

  f.move_to(50, 50);
  f.redraw();
  EXPECT_EQ(f.quads()[0].fill.color, kBlue);

  // The pointer stays at (50, 50), so the return to red comes from the drag and not from leaving
  // the box.
  f.update([](AppManager& manager) {
    App& app = manager.app();
    app.set_drag(drag_of<int>(app));
  });
  f.redraw();
  EXPECT_EQ(f.quads()[0].fill.color, kRed);
}

// Empty types used for their type ids only: TypeA is what is dragged, TypeB something an entry may
// ask for instead.
struct TypeA {};
struct TypeB {};

TEST(InteractivityStyle, DragOverStylesNeedTheTypeAndTheirPredicate) {
  constexpr color::Hsla kGreen{0.33f, 1.0f, 0.5f, 1.0f};
  using Entry = components::DragOverStyle;
  const auto entry = [](xstd::TypeId type, color::Hsla colour) {
    return Entry{type, components::share_listener<style::StyleRefinement(const components::DraggedValue&, Window&, App&)>(
                           [colour](const components::DraggedValue&, Window&, App& app) {
                             // The callback sees no drag while it runs.
                             EXPECT_EQ(app.active_drag(), nullptr);
                             return style::StyleRefinement{}.bg(colour);
                           })};
  };
  const struct {
    const char* name;
    std::vector<Entry> entries;
    // None means that no predicate is set, which the last case shows to count as acceptance.
    std::optional<bool> can_drop;
    color::Hsla expected;
  } cases[] = {
      {"another type", {entry(xstd::TypeId::of<TypeB>(), kBlue)}, std::nullopt, kRed},
      {"refused", {entry(xstd::TypeId::of<TypeA>(), kBlue)}, false, kRed},
      {"accepted", {entry(xstd::TypeId::of<TypeA>(), kBlue)}, true, kBlue},
      {"the later entry wins", {entry(xstd::TypeId::of<TypeA>(), kBlue), entry(xstd::TypeId::of<TypeA>(), kGreen)},
       std::nullopt, kGreen},
  };
  for (const auto& c : cases) {
    BoxFixture f;
    // The pointer must be inside the box and the drag active before the draw, since the drag-over
    // style is resolved while drawing.
    f.move_to(50, 50);
    f.update([](AppManager& manager) {
      App& app = manager.app();
      app.set_drag(drag_of<TypeA>(app));
    });
    f.draw([&](Window&, App&) {
      components::Div box = sized_box(100, 100);
      box.style().background = kRed;
      // Drag-over styles give no hitbox by themselves, as the hitbox test shows, which is why a
      // mouse listener is added at the end.
      box.interactivity().drag_over_styles = c.entries;
      if (c.can_drop) {
        box.interactivity().can_drop_predicate =
            components::share_listener<bool(const components::DraggedValue&, Window&, App&)>(
                [answer = *c.can_drop](auto&&...) { return answer; });
      }
      // A hitbox to be hovered through.
      return std::move(box).on_mouse_move([](auto&&...) {});
    });
    EXPECT_EQ(f.quads().at(0).fill.color, c.expected) << c.name;
    // The style callback saw no active drag, so this checks that the drag is back in place after
    // the draw.
    EXPECT_NE(f.in_window([](Window&, App& app) { return app.active_drag(); }), nullptr) << c.name;
  }
}

// Clamps `offset` for content of `content` height in a box 300 high with
// vertical `padding` and `border` on each side; returns the offset and the
// maximum.
struct Clamped {
  // Zero or negative: scrolling down moves the content up, so the offset lies between -max and 0.
  float offset;
  float max;
};

// The maximum is content plus padding and border on both sides, less the box's 300, rounded to two
// decimals and not below 0. So 500 + 20 + 8 - 300 = 228, 130.006 becomes 130.01, and 0.125 becomes
// 0.13. The offset is then held between -max and 0: -250 becomes -200 for a maximum of 200, and 15
// becomes 0.
TEST(InteractivityScroll, ClampingRoundsTheMaximumAndKeepsTheOffsetInside) {
  const struct {
    float content;
    float padding;
    float border;
    float offset;
    Clamped expected;
  } cases[] = {
      {500, 0, 0, -250, {-200, 200}},
      {430.006f, 0, 0, 0, {0, 130.01f}},
      {500.004f, 0, 0, -500, {-200, 200}},
      {300.125f, 0, 0, -1, {-0.13f, 0.13f}},
      {500, 10, 0, -250, {-220, 220}},
      // The content scrolls inside the borders as inside the padding.
      {500, 10, 4, -250, {-228, 228}},
      {290, 0, 6, 0, {0, 2}},
      {200, 0, 0, -30, {0, 0}},
      {500, 0, 0, 15, {0, 200}},
  };
  BoxFixture f;
  f.in_window([&](Window& window, App&) {
    for (const auto& c : cases) {
      Interactivity interactivity;
      components::ScrollHandle handle;
      interactivity.scroll_handle = handle;
      // The record uses the handle's own cell, so the clamped offset can be read back through the
      // handle.
      interactivity.scroll_offset = handle.offset_cell();
      interactivity.content_size = {px(100), px(c.content)};
      // The content is as wide as the box, 100 px, so the -40 must come back as 0.
      handle.set_offset({px(-40), px(c.offset)});
      style::Style style;
      style.padding.top = style.padding.bottom = geometry::DefiniteLength(px(c.padding));
      style.border_widths.top = style.border_widths.bottom = px(c.border);
      const geometry::Bounds<geometry::Pixels> bounds{{px(0), px(0)}, {px(100), px(300)}};
      const geometry::Point<geometry::Pixels> clamped = interactivity.clamp_scroll_position(bounds, style, window);
      EXPECT_FLOAT_EQ(clamped.y.value, c.expected.offset) << c.content;
      EXPECT_EQ(clamped.x, px(0)) << "no horizontal reach";
      EXPECT_FLOAT_EQ(handle.max_offset().height.value, c.expected.max) << c.content;
      EXPECT_EQ(handle.offset(), clamped);
      EXPECT_EQ(handle.viewport(), bounds);
    }

    // Scroll to bottom applies once.
    Interactivity interactivity;
    components::ScrollHandle handle;
    interactivity.scroll_handle = handle;
    interactivity.scroll_offset = handle.offset_cell();
    interactivity.content_size = {px(100), px(500)};
    // The request takes the offset to -200 on the next clamp and is used up by it. If it stayed
    // set, the -50 given afterwards would be overridden by -200 again.
    handle.state().borrow_mut()->scroll_to_bottom = true;
    const geometry::Bounds<geometry::Pixels> bounds{{px(0), px(0)}, {px(100), px(300)}};
    EXPECT_EQ(interactivity.clamp_scroll_position(bounds, style::Style{}, window).y, px(-200));
    handle.set_offset({px(0), px(-50)});
    EXPECT_EQ(interactivity.clamp_scroll_position(bounds, style::Style{}, window).y, px(-50));

    // Without an offset cell nothing scrolls.
    EXPECT_EQ(Interactivity().clamp_scroll_position(bounds, style::Style{}, window), (geometry::Point<geometry::Pixels>{}));
  });
}

TEST(InteractivityFocus, AFocusableElementWithAnIdKeepsOneHandle) {
  const struct {
    const char* name;
    bool with_id;
    bool tab_stop;
  } cases[] = {{"id, tab stop", true, true}, {"id, no tab stop", true, false}, {"no id", false, true}};
  for (const auto& c : cases) {
    BoxFixture f;
    // Builds a new box for each draw, so a focus handle that survives must have been kept under
    // the id "field".
    const auto frame = [&](Window&, App&) {
      components::Div box = sized_box(10, 10);
      Interactivity& interactivity = box.interactivity();
      interactivity.focusable = true;
      interactivity.tab_index = 3;
      interactivity.tab_stop = c.tab_stop;
      if (c.with_id) interactivity.element_id = element::ElementId("field");
      return box;
    };
    // With no current handle to start from, `next` gives the first tab stop of the last frame, or
    // none.
    const auto first_stop = [&] {
      return f.in_window([](Window& window, App&) { return window.rendered_frame().tab_stops.next(std::nullopt); });
    };
    f.draw(frame);
    const std::optional<focus::FocusHandle> first = first_stop();
    f.draw(frame);
    const std::optional<focus::FocusHandle> second = first_stop();
    // Neither of these cases yields a tab stop, so the hitbox count tells them apart: with an id
    // the box gets a focus handle and with it a hitbox, without one it gets neither.
    if (!c.with_id || !c.tab_stop) {
      EXPECT_FALSE(first.has_value()) << c.name;
      EXPECT_EQ(f.in_window([](Window& window, App&) { return window.rendered_frame().hitboxes.size(); }),
                c.with_id ? 1u : 0u)
          << c.name;
      continue;
    }
    ASSERT_TRUE(first && second) << c.name;
    // Equal ids across two draws mean that the handle was reused and not made anew, so focus would
    // not be lost between frames.
    EXPECT_EQ(first->focus_id(), second->focus_id());
    EXPECT_EQ(second->tab_index(), 3);
    EXPECT_TRUE(second->is_tab_stop());
  }
}

}  // namespace
}  // namespace zuda::tests
