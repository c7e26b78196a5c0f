// A view as an element, uncached and cached, drawn in a real window.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/box_fixture.h"
#include "geometry/length.h"
#include "zuda/app/drag.h"
#include "zuda/components/div.h"
#include "zuda/components/interactivity.h"
#include "zuda/components/list.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/empty.h"
#include "zuda/element/any_view.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"
#include "zuda/window/output_record.h"
#include "zuda/windowing/window_control_area.h"
#include "zuda/testing/styled_test_element.h"

namespace zuda::tests {
namespace {

using components::Div;
using geometry::px;
using window::Window;

constexpr color::Hsla kViewBlue{0.6f, 1.0f, 0.5f, 1.0f};

// Renders a 40 × 20 blue box around what `inner` shows, and counts its renders.
struct CountedView {
  static constexpr std::string_view type_name = "zuda::tests::CountedView";
  std::shared_ptr<int> renders = std::make_shared<int>(0);
  std::optional<element::AnyView> inner;

  Div render(Window&, Context<CountedView>&) {
    ++*renders;
    Div box = std::move(sized_box(40, 20)).bg(kViewBlue);
    if (inner) box = std::move(box).child(*inner);
    return box;
  }
};

std::shared_ptr<const style::StyleRefinement> leaf_style(float left) {
  auto style = std::make_shared<style::StyleRefinement>();
  style->size.width = geometry::Length(px(100));
  style->size.height = geometry::Length(px(50));
  style->margin.left = geometry::Length(px(left));
  return style;
}

struct CachedViewFixture : ::testing::Test, BoxFixture {
  std::shared_ptr<int> inner_renders;
  Entity<CountedView> inner = update([this](AppManager& manager) {
    CountedView view;
    inner_renders = view.renders;
    return manager.app().new_entity<CountedView>([&](Context<CountedView>&) { return std::move(view); });
  });
  std::shared_ptr<int> outer_renders;
  Entity<CountedView> outer = update([this](AppManager& manager) {
    CountedView view;
    outer_renders = view.renders;
    view.inner = element::AnyView(inner).cached(leaf_style(0));
    return manager.app().new_entity<CountedView>([&](Context<CountedView>&) { return std::move(view); });
  });
  float left = 0;

  CachedViewFixture() {
    build = [this](Window&, App&) { return components::div().child(element::AnyView(outer).cached(leaf_style(left))); };
    redraw();
  }

  // A frame drawn without a refresh: only what changed renders.
  void draw_frame() {
    in_window([](Window& window, App& app) { window.draw(app); });
  }
  std::size_t blue_quads() {
    std::size_t count = 0;
    for (const scene::Quad& quad : quads()) count += quad.fill.color == kViewBlue ? 1 : 0;
    return count;
  }
  void notify(const Entity<CountedView>& view) {
    update([&](AppManager& manager) { view.update(manager.app(), [](CountedView&, Context<CountedView>& cx) { cx.notify(); }); });
  }
};

TEST_F(CachedViewFixture, AnEqualKeyReplaysTheLastFrameWithoutRendering) {
  EXPECT_EQ(*outer_renders, 1);
  EXPECT_EQ(*inner_renders, 1);
  EXPECT_EQ(blue_quads(), 2u);
  draw_frame();
  draw_frame();
  EXPECT_EQ(*outer_renders, 1);
  EXPECT_EQ(*inner_renders, 1);
  EXPECT_EQ(blue_quads(), 2u);
}

// Neither view holds a listener: moved wholly inside the window, the outer
// one replays at its new place with the inner one in it.
TEST_F(CachedViewFixture, AMoveThatKeepsItWholeReplaysAMoveOutOfViewANotificationOrARefreshRenders) {
  left = 5;
  draw_frame();
  EXPECT_EQ(*outer_renders, 1) << "five pixels to the right";
  EXPECT_EQ(*inner_renders, 1);
  const std::vector<scene::Quad> moved = quads();
  redraw();
  EXPECT_EQ(quads(), moved) << "as drawn whole there";
  EXPECT_EQ(*outer_renders, 2);
  EXPECT_EQ(*inner_renders, 2);
  left = -10;
  draw_frame();
  EXPECT_EQ(*outer_renders, 3) << "cut by the window's edge";
  EXPECT_EQ(*inner_renders, 3) << "inside a view that renders";
  draw_frame();
  EXPECT_EQ(*outer_renders, 3);

  notify(inner);
  draw_frame();
  EXPECT_EQ(*inner_renders, 4) << "the notified view";
  EXPECT_EQ(*outer_renders, 3) << "the view that draws it replays around it";

  redraw();
  EXPECT_EQ(*outer_renders, 4) << "a refreshed window";
  EXPECT_EQ(*inner_renders, 5);
  EXPECT_EQ(blue_quads(), 2u);
}

// A cached leaf of the window's root, a box with a listener painted after
// it, and a cached leaf inside it: the root's render is counted too.
struct AroundALeafFixture : CachedViewFixture {
  int root_renders = 0;
  int presses = 0;

  AroundALeafFixture() {
    build = [this](Window&, App&) {
      ++root_renders;
      Div after = box_at(0, 100, 30, 30).bg(color::Hsla{0.1f, 1.0f, 0.5f, 1.0f});
      after.interactivity().on_mouse_down(mouse::MouseButton::Left,
                                          [this](const mouse::MouseDownEvent&, Window&, App&) { ++presses; });
      return components::div().size_full().child(element::AnyView(outer).cached(leaf_style(left))).child(
          std::move(after));
    };
    redraw();
  }
  void press(float x, float y) {
    send(handle, mouse::MouseDownEvent{.button = mouse::MouseButton::Left, .position = {px(x), px(y)},
                                       .modifiers = {}, .click_count = 1, .first_mouse = false});
  }
  // The frame as drawn, beside the same frame drawn whole.
  void expect_as_drawn_whole() {
    std::vector<scene::Quad> drawn = quads();
    redraw();
    std::vector<scene::Quad> whole = quads();
    for (auto* list : {&drawn, &whole}) {
      for (scene::Quad& quad : *list) quad.order = 0;
    }
    EXPECT_EQ(drawn, whole);
  }
};

// A notified cached leaf draws alone: the root and the cached view around it
// replay their last frame around it, again and again, and what they replay
// still answers input; a later frame that renders the root replays the
// leaves from where the frames drawn around them left their records.
TEST_F(AroundALeafFixture, ANotifiedLeafDrawsAloneWhileEverythingAroundItReplays) {
  const int roots = root_renders;
  const int outers = *outer_renders;
  const int inners = *inner_renders;
  for (int blink = 1; blink <= 3; ++blink) {
    SCOPED_TRACE(blink);
    notify(inner);
    draw_frame();
    EXPECT_EQ(*inner_renders, inners + blink);
    EXPECT_EQ(*outer_renders, outers);
    EXPECT_EQ(root_renders, roots);
    EXPECT_EQ(blue_quads(), 2u);
  }
  press(10, 110);
  EXPECT_EQ(presses, 1) << "the listener of a box replayed after the leaf";

  notify(outer);
  draw_frame();
  EXPECT_EQ(*outer_renders, outers + 1) << "the notified leaf around the other";
  EXPECT_EQ(*inner_renders, inners + 4) << "inside a view notified itself";
  EXPECT_EQ(root_renders, roots);

  // Something outside every cached view: the root renders, the leaves replay.
  in_window([](Window& window, App& app) {
    window.invalidator().invalidate_view(window.root_view()->entity_id());
    window.draw(app);
  });
  EXPECT_EQ(root_renders, roots + 1);
  EXPECT_EQ(*outer_renders, outers + 1);
  EXPECT_EQ(*inner_renders, inners + 4);
  EXPECT_EQ(blue_quads(), 2u);
  notify(inner);
  draw_frame();
  EXPECT_EQ(*inner_renders, inners + 5);
  expect_as_drawn_whole();
  press(10, 110);
  EXPECT_EQ(presses, 2);
}

TEST_F(CachedViewFixture, ACachedViewInsideOneThatRendersRendersToo) {
  notify(outer);
  draw_frame();
  EXPECT_EQ(*outer_renders, 2);
  EXPECT_EQ(*inner_renders, 2);
  // The refreshing flag was put back: the next frame replays both.
  draw_frame();
  EXPECT_EQ(*outer_renders, 2);
  EXPECT_EQ(*inner_renders, 2);
  EXPECT_EQ(blue_quads(), 2u);
}

// Inside a cached view, a box that keeps a record of its (empty) output as
// its element state, the way an element that replays its own output does;
// it notes whether the record it found could replay where it is drawn now.
struct KeptRecordView {
  static constexpr std::string_view type_name = "zuda::tests::KeptRecordView";
  std::shared_ptr<int> renders = std::make_shared<int>(0);
  std::shared_ptr<std::optional<bool>> found_replayable = std::make_shared<std::optional<bool>>();

  Div render(Window&, Context<KeptRecordView>&) {
    ++*renders;
    style::Style kept_style;
    kept_style.size = {geometry::Length(px(20)), geometry::Length(px(10))};
    const auto with_record = [](const element::UniqueElementId* id, Window& window, auto&& f) {
      window.with_element_state<window::KeptOutput>(*id, [&](std::optional<window::KeptOutput> kept, Window& window) {
        window::KeptOutput now = kept ? std::move(*kept) : window::KeptOutput{};
        f(now.record, window);
        return std::pair(0, std::move(now));
      });
    };
    testing::StyledTestElement kept =
        testing::StyledTestElement(kept_style)
            .id(element::ElementId("kept"))
            .on_prepaint([found = found_replayable, with_record](const element::UniqueElementId* id,
                                                                 const geometry::Bounds<geometry::Pixels>& bounds, Window& window,
                                                                 App&) {
              with_record(id, window, [&](std::optional<window::OutputRecord>& record, Window& window) {
                const geometry::Bounds<geometry::Pixels> mask = window.content_mask().bounds;
                *found = record && record->replays_under(bounds, mask, window.text_style(), window.rendered_frame_stamp());
                const window::PrepaintMark at = window.prepaint_index();
                record = window::OutputRecord{bounds, mask, window.text_style(), {at, at}, window.frame_stamp(), {}, {}};
              });
            })
            .on_paint([with_record](const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>&, Window& window,
                                    App&) {
              with_record(id, window, [](std::optional<window::OutputRecord>& record, Window& window) {
                const window::PaintMark at = window.paint_index();
                record->paint_range = {at, at};
                record->paint_stamp = window.frame_stamp();
              });
            });
    return std::move(sized_box(40, 20)).child(std::move(kept));
  }
};

// The view replays, in place (the root around it drew) or moved (wholly in
// view, holding no listener): the record inside it moves with its own, and
// when the view renders again the record lies in the rendered frame at the
// box's place.
TEST(CachedView, ARecordKeptInsideAReplayedViewMovesWithIt) {
  const struct {
    const char* name;
    float left;
  } replays[] = {{"in place", 0}, {"moved", 5}};
  for (const auto& c : replays) {
    SCOPED_TRACE(c.name);
    BoxFixture f;
    KeptRecordView counted;
    const std::shared_ptr<int> renders = counted.renders;
    const std::shared_ptr<std::optional<bool>> found = counted.found_replayable;
    Entity<KeptRecordView> view = f.update([&](AppManager& manager) {
      return manager.app().new_entity<KeptRecordView>([&](Context<KeptRecordView>&) { return std::move(counted); });
    });
    float left = 0;
    f.build = [&](Window&, App&) { return components::div().child(element::AnyView(view).cached(leaf_style(left))); };
    f.redraw();
    EXPECT_EQ(*found, false) << "the first frame";

    left = c.left;
    f.in_window([](Window& window, App& app) {
      app.notify_entity(window.root_view()->entity_id());
      window.draw(app);
    });
    EXPECT_EQ(*renders, 1) << "the view replayed";

    f.update([&](AppManager& manager) {
      view.update(manager.app(), [](KeptRecordView&, Context<KeptRecordView>& cx) { cx.notify(); });
    });
    f.in_window([](Window& window, App& app) { window.draw(app); });
    EXPECT_EQ(*renders, 2);
    EXPECT_EQ(*found, true) << "the record moved with the view";
  }
}

// A window's own close button in a view, as a title bar draws it; counts its renders.
struct CloseButtonView {
  static constexpr std::string_view type_name = "zuda::tests::CloseButtonView";
  std::shared_ptr<int> renders = std::make_shared<int>(0);

  Div render(Window&, Context<CloseButtonView>&) {
    ++*renders;
    Div close = sized_box(40, 20);
    close.interactivity().window_control_area(windowing::WindowControlArea::Close);
    return close;
  }
};

TEST(CachedView, AReplayKeepsTheWindowControlsItPainted) {
  BoxFixture f;
  std::shared_ptr<int> renders;
  const auto view = f.update([&](AppManager& manager) {
    CloseButtonView button;
    renders = button.renders;
    return manager.app().new_entity<CloseButtonView>([&](Context<CloseButtonView>&) { return std::move(button); });
  });
  f.draw([&](Window&, App&) { return components::div().child(element::AnyView(view).cached(leaf_style(0))); });
  f.in_window([](Window& window, App& app) { window.draw(app); });
  ASSERT_EQ(*renders, 1) << "the second frame replays the first";
  f.move_to(10, 10);
  EXPECT_EQ(f.platform->window(f.handle)->simulate_hit_test_window_control(), windowing::WindowControlArea::Close);
}

// A list of cached items inside a cached lane, the way a conversation's
// messages are drawn: a 200 × 300 lane whose items are boxes of their
// views' heights, the third one sized by a model entity it reads.
struct HeightModel {
  static constexpr std::string_view type_name = "zuda::tests::HeightModel";
  float height = 0;
};

constexpr color::Hsla kHoveredItem{0.9f, 1.0f, 0.5f, 1.0f};

// Where a listener met a press: the event's place and the pointer's, both
// from its hitbox's origin.
struct SeenPress {
  float event_x = 0;
  float event_y = 0;
  float pointer_x = 0;
  float pointer_y = 0;

  friend bool operator==(const SeenPress&, const SeenPress&) = default;
};

// A listener over `hitbox` that keeps where it met each press.
components::MouseListener<mouse::MouseDownEvent> press_probe(std::shared_ptr<std::vector<SeenPress>> seen) {
  return components::share_listener<void(const mouse::MouseDownEvent&, dispatch::DispatchPhase, const hitbox::Hitbox&,
                                         Window&, App&)>(
      [seen](const mouse::MouseDownEvent& event, dispatch::DispatchPhase phase, const hitbox::Hitbox& hitbox,
             Window& window, App&) {
        if (!dispatch::is_bubble(phase) || !hitbox.is_hovered(window.mouse_hit_test())) return;
        const geometry::Point<geometry::Pixels> origin = hitbox.bounds.origin;
        const geometry::Point<geometry::Pixels> pointer = window.mouse_position();
        seen->push_back({(event.position.x - origin.x).value, (event.position.y - origin.y).value,
                         (pointer.x - origin.x).value, (pointer.y - origin.y).value});
      });
}

struct ItemView {
  static constexpr std::string_view type_name = "zuda::tests::ItemView";
  color::Hsla color;
  float height = 20;
  std::optional<Entity<HeightModel>> sized_by;
  std::shared_ptr<int> renders = std::make_shared<int>(0);
  std::shared_ptr<int> presses = std::make_shared<int>(0);
  bool shows_hover = false;
  // Without presses it holds no listener (nor a hitbox), so nothing of it
  // keeps a position the window cannot move.
  bool takes_presses = true;
  // Where a press probe met presses: on the item, or on a child 10 px
  // below its top and 20 px in from its left.
  std::shared_ptr<std::vector<SeenPress>> probed;
  bool probe_on_child = false;
  // A cached view drawn inside it, after the probe's child.
  std::optional<Entity<ItemView>> inner;
  // Pressed and moved, it drags a number.
  bool drags = false;

  Div render(Window&, Context<ItemView>& cx) {
    ++*renders;
    const float shown = sized_by ? sized_by->read(cx.app()).height : height;
    Div item = components::div().bg(color);
    if (shows_hover) item = std::move(item).hover([](style::StyleRefinement s) { return std::move(s).bg(kHoveredItem); });
    item.style().size.width = geometry::Length(geometry::relative(1.0f));
    item.style().size.height = geometry::Length(px(shown));
    if (takes_presses) {
      item.interactivity().on_mouse_down(mouse::MouseButton::Left,
                                         [presses = presses](const mouse::MouseDownEvent&, Window&, App&) { ++*presses; });
    }
    if (probed && !probe_on_child) item.interactivity().mouse_down_listeners.push_back(press_probe(probed));
    if (drags) {
      item.interactivity().element_id = element::ElementId("dragged item");
      item.interactivity().on_drag(1, [](int, geometry::Point<geometry::Pixels>, Window&, App& app) {
        return app.new_entity<element::Empty>([](Context<element::Empty>&) { return element::Empty{}; });
      });
    }
    if (probe_on_child || inner) {
      item.style().display = xlayout::Display::Flex;
      item.style().flex_direction = xlayout::FlexDirection::Column;
      item.style().padding.left = geometry::DefiniteLength(px(20));
      item.style().padding.top = geometry::DefiniteLength(px(10));
    }
    if (probed && probe_on_child) {
      Div child = sized_box(60, 30);
      child.interactivity().mouse_down_listeners.push_back(press_probe(probed));
      item = std::move(item).child(std::move(child));
    }
    if (inner) {
      static const auto inner_style = [] {
        auto style = std::make_shared<style::StyleRefinement>();
        style->size.width = geometry::Length(px(100));
        style->size.height = geometry::Length(px(40));
        return std::shared_ptr<const style::StyleRefinement>(std::move(style));
      }();
      item = std::move(item).child(element::AnyView(*inner).cached(inner_style));
    }
    return item;
  }
};

struct LaneView {
  static constexpr std::string_view type_name = "zuda::tests::LaneView";
  components::ListState list{0, components::ListGravity::Top, px(0)};
  std::vector<Entity<ItemView>> items;
  // Read by the lane too, as a list reads what its items show.
  std::optional<Entity<HeightModel>> also_reads;
  // A cached view above the list, as a lane's heading.
  std::optional<Entity<ItemView>> heading;
  std::shared_ptr<int> renders = std::make_shared<int>(0);

  Div render(Window&, Context<LaneView>& cx) {
    ++*renders;
    if (also_reads) (void)also_reads->read(cx.app()).height;
    static const auto item_style = [] {
      auto style = std::make_shared<style::StyleRefinement>();
      style->size.width = geometry::Length(geometry::relative(1.0f));
      return std::shared_ptr<const style::StyleRefinement>(std::move(style));
    }();
    components::List shown = components::list(list, [items = items](std::size_t ix, Window&, App&) {
      return element::into_any_element(element::AnyView(items.at(ix)).cached(item_style));
    });
    shown.style().size.width = shown.style().size.height = geometry::Length(geometry::relative(1.0f));
    if (!heading) return components::div().size_full().child(std::move(shown));
    shown.style().size.height = geometry::Length(px(kListUnderHeading));
    Div lane = components::div().size_full();
    lane.style().display = xlayout::Display::Flex;
    lane.style().flex_direction = xlayout::FlexDirection::Column;
    static const auto heading_style = [] {
      auto style = std::make_shared<style::StyleRefinement>();
      style->size.width = geometry::Length(geometry::relative(1.0f));
      style->size.height = geometry::Length(px(kHeadingHeight));
      return std::shared_ptr<const style::StyleRefinement>(std::move(style));
    }();
    return std::move(lane).child(element::AnyView(*heading).cached(heading_style)).child(std::move(shown));
  }

  static constexpr float kHeadingHeight = 40;
  static constexpr float kListUnderHeading = 260;
};

struct CachedListFixture : ::testing::Test, BoxFixture {
  static constexpr color::Hsla kColors[] = {
      {0.0f, 1.0f, 0.5f, 1.0f}, {0.3f, 1.0f, 0.5f, 1.0f}, {0.6f, 1.0f, 0.5f, 1.0f}};
  float lane_width = 200;
  Entity<HeightModel> model = update([](AppManager& manager) {
    return manager.app().new_entity<HeightModel>([](Context<HeightModel>&) { return HeightModel{.height = 30}; });
  });
  std::vector<Entity<ItemView>> items = update([this](AppManager& manager) {
    std::vector<Entity<ItemView>> made;
    for (const color::Hsla color : kColors) {
      made.push_back(manager.app().new_entity<ItemView>([&](Context<ItemView>&) {
        ItemView item;
        item.color = color;
        return item;
      }));
    }
    made.back().update(manager.app(), [this](ItemView& item, Context<ItemView>&) { item.sized_by = model; });
    return made;
  });
  Entity<LaneView> lane = update([this](AppManager& manager) {
    return manager.app().new_entity<LaneView>([this](Context<LaneView>&) {
      LaneView view;
      view.list = components::ListState(items.size(), components::ListGravity::Top, px(0));
      view.items = items;
      view.also_reads = model;
      return view;
    });
  });

  CachedListFixture() {
    build = [this](Window&, App&) {
      static const auto lane_style = [] {
        auto style = std::make_shared<style::StyleRefinement>();
        style->size.width = style->size.height = geometry::Length(geometry::relative(1.0f));
        return std::shared_ptr<const style::StyleRefinement>(std::move(style));
      }();
      return sized_box(lane_width, 300).child(element::AnyView(lane).cached(lane_style));
    };
    redraw();
  }

  void draw_frame() {
    in_window([](Window& window, App& app) { window.draw(app); });
  }
  std::vector<int> item_renders() {
    std::vector<int> counts;
    update([&](AppManager& manager) {
      for (const Entity<ItemView>& item : items) counts.push_back(*item.read(manager.app()).renders);
    });
    return counts;
  }
  int lane_renders() {
    return update([&](AppManager& manager) { return *lane.read(manager.app()).renders; });
  }
  template <typename T, typename F>
  void change(const Entity<T>& entity, F&& f) {
    update([&](AppManager& manager) {
      entity.update(manager.app(), [&](T& state, Context<T>& cx) {
        f(state);
        cx.notify();
      });
    });
  }
  // Where each item's box is painted: its top and height, in item order.
  std::vector<std::pair<float, float>> item_boxes() {
    std::vector<std::pair<float, float>> boxes;
    for (const color::Hsla color : kColors) {
      for (const scene::Quad& quad : quads()) {
        if (quad.fill.color == color) boxes.emplace_back(quad.bounds.origin.y.value, quad.bounds.size.height.value);
      }
    }
    return boxes;
  }
  std::vector<hitbox::Hitbox> hitboxes() {
    return in_window([](Window& window, App&) { return window.rendered_frame().hitboxes; });
  }
  // The frame as replayed, beside the same frame drawn afresh: its quads
  // and hitboxes, with their masks (hitbox ids are new in a fresh draw).
  void expect_same_as_a_fresh_draw() {
    const std::vector<scene::Quad> replayed = quads();
    const std::vector<hitbox::Hitbox> replayed_hitboxes = hitboxes();
    redraw();
    const std::vector<scene::Quad> fresh = quads();
    ASSERT_EQ(replayed.size(), fresh.size());
    for (std::size_t ix = 0; ix < fresh.size(); ++ix) {
      EXPECT_EQ(replayed[ix].bounds, fresh[ix].bounds) << "quad " << ix;
      EXPECT_EQ(replayed[ix].content_mask, fresh[ix].content_mask) << "quad " << ix;
      EXPECT_EQ(replayed[ix].fill, fresh[ix].fill) << "quad " << ix;
    }
    const std::vector<hitbox::Hitbox> fresh_hitboxes = hitboxes();
    ASSERT_EQ(replayed_hitboxes.size(), fresh_hitboxes.size());
    for (std::size_t ix = 0; ix < fresh_hitboxes.size(); ++ix) {
      EXPECT_EQ(replayed_hitboxes[ix].bounds, fresh_hitboxes[ix].bounds) << "hitbox " << ix;
      EXPECT_EQ(replayed_hitboxes[ix].content_mask, fresh_hitboxes[ix].content_mask) << "hitbox " << ix;
    }
  }
};

TEST_F(CachedListFixture, ItemsReplayTheirLayoutAndOutputWhileNothingTheyReadChanged) {
  EXPECT_EQ(item_renders(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{0, 20}, {20, 20}, {40, 30}}));
  draw_frame();
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(lane_renders(), 1);
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{0, 20}, {20, 20}, {40, 30}}));
  expect_same_as_a_fresh_draw();
}

TEST_F(CachedListFixture, ANotifiedItemRendersAloneAndTheLaneAroundItReplaysTheOthers) {
  change(items[1], [](ItemView&) {});
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(lane_renders(), 2) << "it draws the item";
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{1, 2, 1}));
  expect_same_as_a_fresh_draw();
}

TEST_F(CachedListFixture, AnItemThatGrowsIsMeasuredAgainInTheSameFrame) {
  change(items[0], [](ItemView& item) { item.height = 45; });
  draw_frame();
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{0, 45}, {45, 20}, {65, 30}}));
  EXPECT_EQ(item_renders(), (std::vector<int>{2, 1, 1})) << "the items below it replay moved";
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{2, 1, 1}));
  expect_same_as_a_fresh_draw();
}

// The lane reads the model too: it draws the item again, as the view
// around it, and replays the others.
TEST_F(CachedListFixture, AModelAnItemReadRendersThatItemAlone) {
  change(model, [](HeightModel& height) { height.height = 50; });
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{0, 20}, {20, 20}, {40, 50}}));
  // Replayed, the lane and the item still report reading the model.
  draw_frame();
  change(model, [](HeightModel& height) { height.height = 10; });
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{1, 1, 3}));
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{0, 20}, {20, 20}, {40, 10}}));
  expect_same_as_a_fresh_draw();
}

TEST_F(CachedListFixture, AnotherWidthLaysTheItemsOutAgain) {
  lane_width = 150;
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{2, 2, 2}));
  for (const scene::Quad& quad : quads()) EXPECT_EQ(quad.bounds.size.width.value, 150.0f);
  expect_same_as_a_fresh_draw();
}

// The lane under a 40 px heading, its list 260 px high over items of
// 200 px: the wheel scrolls it.
struct ScrolledLaneFixture : CachedListFixture {
  static constexpr color::Hsla kHeadingColor{0.15f, 1.0f, 0.5f, 1.0f};
  Entity<ItemView> heading = update([](AppManager& manager) {
    return manager.app().new_entity<ItemView>([](Context<ItemView>&) {
      ItemView view;
      view.color = kHeadingColor;
      view.height = 40;
      return view;
    });
  });

  ScrolledLaneFixture() {
    for (const Entity<ItemView>& item : items) change(item, [](ItemView& view) { view.height = 200; });
    change(model, [](HeightModel& height) { height.height = 200; });
    change(lane, [this](LaneView& view) { view.heading = heading; });
    redraw();
  }

  // `pixels` down (up when negative), then a frame drawn without a refresh.
  void wheel_down(float pixels) {
    send(handle, mouse::ScrollWheelEvent{.position = {px(100), px(150)},
                                         .delta = mouse::ScrollDelta::Pixels{px(0), px(-pixels)},
                                         .modifiers = {},
                                         .touch_phase = mouse::TouchPhase::Moved});
    draw_frame();
  }
  int heading_renders() {
    return update([&](AppManager& manager) { return *heading.read(manager.app()).renders; });
  }
  std::vector<int> presses() {
    std::vector<int> counts;
    update([&](AppManager& manager) {
      for (const Entity<ItemView>& item : items) counts.push_back(*item.read(manager.app()).presses);
    });
    return counts;
  }
  void press(float x, float y) {
    send(handle, mouse::MouseDownEvent{.button = mouse::MouseButton::Left, .position = {px(x), px(y)},
                                       .modifiers = {}, .click_count = 1, .first_mouse = false});
  }
  // The top of the box painted in the hovered colour, if one is.
  std::optional<float> hovered_top() {
    for (const scene::Quad& quad : quads()) {
      if (quad.fill.color == kHoveredItem) return quad.bounds.origin.y.value;
    }
    return std::nullopt;
  }
};

// A wheel step changes only the list's scroll state: the lane draws again
// and the items it moved render at their new place, while a cached view
// it did not move replays, as does every item when the list stays put.
TEST_F(ScrolledLaneFixture, AWheelStepRendersOnlyWhatItMoved) {
  const int lanes = lane_renders();
  ASSERT_EQ(item_renders(), (std::vector<int>{2, 2, 1})) << "the third lies below the list";
  ASSERT_EQ(heading_renders(), 1);

  wheel_down(50);
  EXPECT_EQ(lane_renders(), lanes + 1);
  EXPECT_EQ(heading_renders(), 1);
  EXPECT_EQ(item_renders(), (std::vector<int>{3, 3, 1}));
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{-10, 200}, {190, 200}}));

  wheel_down(-100);  // past the top: the list stays where it rests
  EXPECT_EQ(lane_renders(), lanes + 2);
  EXPECT_EQ(item_renders(), (std::vector<int>{4, 4, 1}));
  wheel_down(-100);
  EXPECT_EQ(lane_renders(), lanes + 3);
  EXPECT_EQ(heading_renders(), 1);
  EXPECT_EQ(item_renders(), (std::vector<int>{4, 4, 1})) << "nothing moved";
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{40, 200}, {240, 200}}));
  expect_same_as_a_fresh_draw();
}

// After a scroll the pointer meets the items where they are drawn now, a
// notified item renders, and the frame equals one drawn whole.
TEST_F(ScrolledLaneFixture, AfterAWheelStepInputFindsTheMovedItemsAndANotifiedOneRenders) {
  wheel_down(150);
  ASSERT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{-110, 200}, {90, 200}, {290, 200}}));
  press(100, 80);
  press(100, 120);  // the first item's before the scroll
  EXPECT_EQ(presses(), (std::vector<int>{1, 1, 0}));

  for (const Entity<ItemView>& item : items) change(item, [](ItemView& view) { view.shows_hover = true; });
  draw_frame();
  move_to(100, 110);
  draw_frame();
  EXPECT_EQ(hovered_top(), 90.0f);
  move_to(100, 60);
  draw_frame();
  EXPECT_EQ(hovered_top(), -110.0f);
  EXPECT_EQ(heading_renders(), 1);

  const std::vector<int> before = item_renders();
  change(items[1], [](ItemView&) {});
  draw_frame();
  EXPECT_EQ(item_renders(), (std::vector<int>{before[0], before[1] + 1, before[2]}));
  expect_same_as_a_fresh_draw();
}

// Items that hold no listener, 100, 100 and 200 px high: the list shows
// 40..300, so the second stays whole in view over a short wheel step
// while the first and the third are cut by the list's edges.
struct MovedItemsFixture : ScrolledLaneFixture {
  MovedItemsFixture() {
    for (const Entity<ItemView>& item : items) {
      change(item, [](ItemView& view) {
        view.takes_presses = false;
        view.height = 100;
      });
    }
    redraw();
  }
};

// A wheel step moves the item wholly in view without rendering it: its
// output is replayed at the new place, masks taken under the list's clip.
// The items the list's edges cut render, as does a notified one.
TEST_F(MovedItemsFixture, AnItemThatOnlyMovedReplaysAtItsNewPlace) {
  ASSERT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{40, 100}, {140, 100}, {240, 200}}));
  const std::vector<int> before = item_renders();

  wheel_down(20);
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{20, 100}, {120, 100}, {220, 200}}));
  EXPECT_EQ(item_renders(), (std::vector<int>{before[0] + 1, before[1], before[2] + 1}))
      << "the first is cut by the top now, the third by the bottom";

  wheel_down(-20);
  EXPECT_EQ(item_renders(), (std::vector<int>{before[0] + 2, before[1], before[2] + 2}));
  EXPECT_EQ(item_boxes(), (std::vector<std::pair<float, float>>{{40, 100}, {140, 100}, {240, 200}}));

  change(items[1], [](ItemView&) {});
  wheel_down(10);
  EXPECT_EQ(item_renders()[1], before[1] + 1) << "notified, it renders at its new place";
  expect_same_as_a_fresh_draw();
}

// Moved again and again without rendering, the item's replayed output
// still equals a frame drawn whole.
TEST_F(MovedItemsFixture, RepeatedMovesEqualAFrameDrawnWhole) {
  const int renders = item_renders()[1];
  for (const float step : {5.0f, 5.0f, -3.0f, 10.0f}) wheel_down(step);
  EXPECT_EQ(item_renders()[1], renders);
  EXPECT_EQ(item_boxes()[1], (std::pair<float, float>{123, 100}));
  expect_same_as_a_fresh_draw();
}

// Where the listener of a view that replays moved sits: on the view's own
// box, on a child of it, or inside a cached view nested in it.
enum class ProbeOn { Item, Child, NestedView };

struct MovedListenerCase {
  std::string_view name;
  ProbeOn probe;
  // The first wheel step, after which the lane draws whole; the second
  // moves the second item (up for a step down) without rendering it.
  float settle;
  float step;
  // Where the press lands, x and y from the second item's top after the step.
  float x;
  float y;
};

void PrintTo(const MovedListenerCase& c, std::ostream* out) { *out << c.name; }

class MovedListeners : public MovedItemsFixture, public ::testing::WithParamInterface<MovedListenerCase> {};

// A press on a view replayed at a new place reaches its listeners as it
// would a view drawn whole there: the event's position and the pointer's,
// read against what the listener captured at paint, land on the same spot.
TEST_P(MovedListeners, ListenersMeetPressesWhereTheViewIsNowDrawn) {
  const MovedListenerCase& c = GetParam();
  const auto seen = std::make_shared<std::vector<SeenPress>>();
  const Entity<ItemView> nested = update([](AppManager& manager) {
    return manager.app().new_entity<ItemView>([](Context<ItemView>&) {
      ItemView view;
      view.takes_presses = false;
      view.height = 40;
      return view;
    });
  });
  change(c.probe == ProbeOn::NestedView ? nested : items[1], [&](ItemView& view) {
    view.probed = seen;
    view.probe_on_child = c.probe == ProbeOn::Child;
  });
  if (c.probe == ProbeOn::NestedView) change(items[1], [&](ItemView& view) { view.inner = nested; });
  wheel_down(c.settle);
  redraw();
  const int item_renders_before = item_renders()[1];
  const int nested_renders_before = *update([&](AppManager& manager) { return nested.read(manager.app()).renders; });

  wheel_down(c.step);
  ASSERT_EQ(item_renders()[1], item_renders_before) << "it replays moved";
  ASSERT_EQ(*update([&](AppManager& manager) { return nested.read(manager.app()).renders; }), nested_renders_before);
  const float top = item_boxes()[1].first;
  press(c.x, top + c.y);
  ASSERT_EQ(seen->size(), 1u) << "the press lands on the probe";

  redraw();  // the same place, drawn whole
  press(c.x, top + c.y);
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[0], (*seen)[1]);
  expect_same_as_a_fresh_draw();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovedListeners,
    ::testing::Values(MovedListenerCase{"item_moved_up", ProbeOn::Item, 0, 20, 50, 30},
                      MovedListenerCase{"item_moved_down", ProbeOn::Item, 30, -20, 50, 30},
                      MovedListenerCase{"child_moved_up", ProbeOn::Child, 0, 20, 40, 25},
                      MovedListenerCase{"child_moved_down", ProbeOn::Child, 30, -20, 40, 25},
                      MovedListenerCase{"nested_view_moved_up", ProbeOn::NestedView, 0, 20, 40, 30},
                      MovedListenerCase{"nested_view_moved_down", ProbeOn::NestedView, 30, -20, 40, 30}),
    [](const ::testing::TestParamInfo<MovedListenerCase>& info) { return std::string(info.param.name); });

// A press kept from a view replayed moved is where the window drew it: the
// frame drawn anew after the press does not take the move for a drag.
TEST_F(MovedItemsFixture, APressOnAMovedViewDragsOnlyPastTheThreshold) {
  change(items[1], [](ItemView& view) { view.drags = true; });
  redraw();
  const int renders = item_renders()[1];
  wheel_down(20);
  ASSERT_EQ(item_renders()[1], renders) << "it replays moved";
  const float top = item_boxes()[1].first;
  const auto drag_to = [&](float x, float y) {
    send(handle, mouse::MouseMoveEvent{.position = {px(x), px(y)}, .pressed_button = mouse::MouseButton::Left,
                                       .modifiers = {}});
    return update([](AppManager& manager) { return manager.app().active_drag() != nullptr; });
  };
  press(50, top + 30);
  draw_frame();
  EXPECT_FALSE(drag_to(51, top + 30)) << "one pixel from the press";
  EXPECT_TRUE(drag_to(50, top + 36));
  EXPECT_EQ(update([](AppManager& manager) { return manager.app().active_drag()->cursor_offset; }),
            (geometry::Point<geometry::Pixels>{px(50), px(36)}));
}

TEST(UncachedView, RendersEveryFrame) {
  BoxFixture f;
  std::shared_ptr<int> renders;
  Entity<CountedView> view = f.update([&](AppManager& manager) {
    CountedView counted;
    renders = counted.renders;
    return manager.app().new_entity<CountedView>([&](Context<CountedView>&) { return std::move(counted); });
  });
  f.draw([&](Window&, App&) { return components::div().child(element::AnyView(view)); });
  f.in_window([](Window& window, App& app) { window.draw(app); });
  EXPECT_EQ(*renders, 2);
}

TEST(EmptyView, ShowsNothingAndTakesNoRoom) {
  BoxFixture f;
  Entity<element::Empty> empty =
      f.update([](AppManager& manager) { return manager.app().new_entity<element::Empty>([](Context<element::Empty>&) { return element::Empty{}; }); });
  f.draw([&](Window&, App&) {
    return std::move(components::div().stack_h())
        .child(std::move(sized_box(10, 10)).bg(kViewBlue))
        .child(element::AnyView(empty))
        .child(element::Empty{})
        .child(std::move(sized_box(10, 10)).bg(kViewBlue));
  });
  const std::vector<scene::Quad> painted = f.quads();
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[1].bounds.origin.x - painted[0].bounds.origin.x, painted[0].bounds.size.width)
      << "the second box follows the first without a gap";
}

}  // namespace
}  // namespace zuda::tests
