/*
 * Checks panel resizing at two levels. The first tests call the resize on a group state built by
 * hand and compare the stored sizes and panel records, without a window. The later ones draw a
 * real group inside a cached view, drag its handles with a simulated pointer and read the state,
 * the emitted events and the render counts. Two sets of widths matter throughout: the sizes the
 * group stores and the bounds the last layout recorded, which should agree once a drag or a change
 * of container has been laid out.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/resizable/resizable.h"
#include "headless/resizable/resizable_event.h"
#include "headless/resizable/resizable_group.h"
#include "headless/resizable/resizable_handle.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/into_element.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace headless::resizable {
namespace {

using geometry::Axis;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

// Unwraps the pixels so that a whole row of sizes can be compared with a plain list of floats in
// one expectation.
std::vector<float> values(const std::vector<Pixels>& pixels) {
  std::vector<float> out;
  for (Pixels p : pixels) out.push_back(p.value);
  return out;
}

//-----------------------------------------------------------------------------
// The resize, on a group's state
//-----------------------------------------------------------------------------

struct PanelSetup {
  // With these defaults a panel can give up 80 px before it reaches its minimum, and its growth is
  // limited only by what the others can give.
  float size = 200;
  float min = 120;
  float max = kUnboundedPanelSize.value;
};

// Panels side by side from x = 0, laid out at their sizes, in a group
// `container` wide.
ResizableGroupState laid_out(const std::vector<PanelSetup>& panels, float container = 600) {
  ResizableGroupState state;
  state.bounds = {{px(0), px(0)}, {px(container), px(100)}};
  float x = 0;
  for (const PanelSetup& panel : panels) {
    const Bounds<Pixels> bounds{{px(x), px(0)}, {px(panel.size), px(100)}};
    state.panels.push_back({px(panel.size), px(panel.min), px(panel.max), bounds});
    state.sizes.push_back(px(panel.size));
    x += panel.size;
  }
  return state;
}

TEST(ResizePanels, GrowsAndShrinksWithinTheNeighboursMinimums) {
  // Growing panel 0 from 200 to 300 needs 100: the next panel gives 80 and stops at 120, the one
  // after gives 20 and ends at 180. Asking for 500 needs 300, but the two can give only 160, so
  // panel 0 ends at 360. Growth limited this way keeps the total at 600.
  const std::vector<PanelSetup> three{{}, {}, {}};
  const struct {
    const char* name;
    std::vector<PanelSetup> panels;
    std::size_t ix;
    float size;
    std::vector<float> expected;
  } cases[] = {
      {"growing takes from the next panel", three, 0, 260, {260, 140, 200}},
      {"fractions of the pointer are dropped", three, 0, 260.9f, {260, 140, 200}},
      {"past the next panel's minimum, the one after gives the rest", three, 0, 300, {300, 120, 180}},
      {"what none can give comes back out of the growing panel", three, 0, 500, {360, 120, 120}},
      {"shrinking gives the next panel exactly what was lost", three, 1, 150, {200, 150, 250}},
      {"past its minimum, the panels before shrink and no one gains", three, 1, 80, {160, 120, 280}},
      {"the panels before stop at their minimums too", three, 1, 0, {120, 120, 280}},
      {"a maximum stops the growth", {{.max = 250}, {}, {}}, 0, 300, {250, 150, 200}},
      {"a minimum above the maximum is the maximum", {{.min = 150, .max = 100}, {}, {}}, 0, 300, {150, 200, 200}},
  };
  // Shrinking past a minimum does not keep the total. Asking panel 1 for 80 stops it at 120 and
  // hands the lost 80 to panel 2, which becomes 280. The 40 still missing comes off panel 0, now
  // 160, and goes to nobody, so the sum is 560. Asking for 0 leaves 120 missing, but panel 0 can
  // lose only 80, and the sum is 520.
  for (const auto& c : cases) {
    ResizableGroupState state = laid_out(c.panels);
    EXPECT_TRUE(resize_panels(state, c.ix, px(c.size))) << c.name;
    EXPECT_EQ(values(state.sizes), c.expected) << c.name;
    for (std::size_t i = 0; i < state.panels.size(); ++i) {
      // The records must follow the stored sizes after a successful resize, since the two are kept
      // separately.
      EXPECT_EQ(state.panels[i].size, px(c.expected[i])) << c.name << ", record " << i;
    }
  }
}

TEST(ResizePanels, TheLastPanelAndAMoveOntoThePreviousSizeChangeNothingButTheRefresh) {
  const struct {
    const char* name;
    std::size_t ix;
    float size;
  } cases[] = {
      {"the last panel", 2, 100},
      {"past the last panel", 5, 100},
      {"onto the stored size", 0, 200.5f},
  };
  for (const auto& c : cases) {
    ResizableGroupState state = laid_out({{}, {}, {}});
    // Laid out a little off what was stored: the refresh takes the layout's whole pixels.
    state.panels[0].bounds.size.width = px(190.7f);
    // With three panels, index 2 is the last and has no boundary after it, so the call returns
    // before the refresh. Index 0 gets the refresh and then stops, because 200.5 is cut to 200,
    // the size it had before the refresh. Measured against the refreshed 190 it would have counted
    // as a change.
    const bool refreshes = c.ix < 2;
    EXPECT_FALSE(resize_panels(state, c.ix, px(c.size))) << c.name;
    EXPECT_EQ(values(state.sizes), (std::vector<float>{refreshes ? 190.0f : 200.0f, 200, 200})) << c.name;
    EXPECT_EQ(state.panels[0].size, px(200)) << c.name << ": the records keep their sizes";
  }
}

TEST(ResizePanels, AGroupWithoutPanelsIgnoresAResize) {
  // The resize must tolerate an empty state, as there is no panel to index. Growing the records
  // then adds default ones, and each new stored size starts at 120.
  ResizableGroupState state;
  EXPECT_FALSE(resize_panels(state, 0, px(100)));
  grow_panel_records(state, 2);
  EXPECT_EQ(values(state.sizes), (std::vector<float>{120, 120}));
  EXPECT_EQ(state.panels, (std::vector<ResizablePanelRecord>(2)));
}

TEST(ResizableEvent, ItsDebugFormNamesTheFormTheIndexAndTheSize) {
  EXPECT_EQ(fmt::format("{:?}", ResizableEvent::resize_completed(0, px(260))), "ResizeCompleted(0, 260 px)");
}

//-----------------------------------------------------------------------------
// A group in a window
//-----------------------------------------------------------------------------

// A cached view counting its renders, showing what `content` gives (an
// empty box without it).
struct CountedView {
  // The render count shows whether a cached view was rendered again or its earlier output was
  // reused, which the picture itself would not reveal.
  static constexpr std::string_view type_name = "headless::resizable::tests::CountedView";
  std::function<zuda::element::AnyElement(App&)> content;
  int renders = 0;

  zuda::element::AnyElement render(Window&, Context<CountedView>& cx) {
    ++renders;
    if (content) return content(cx.app());
    return zuda::element::into_any_element(zuda::components::div().size_full());
  }
};

// A horizontal group 600 × 100 at the window's origin, created with the
// first frame that asks for it, whose panels are rebuilt from `panels` in
// every frame its cached view renders. Panel 0 holds a box counting the
// pointer moves over it; each panel holds a probe whose global id leads to
// its handle's. Beside the group lies another cached view.

class GroupScene {
 public:
  explicit GroupScene(std::vector<std::optional<float>> initial_sizes = {std::nullopt, std::nullopt, std::nullopt},
                      bool with_group = true)
      : initial_sizes(std::move(initial_sizes)), with_group(with_group) {}

  // Returns a copy, so a test can keep examining the state after the update has ended and compare
  // it with later ones.
  ResizableGroupState group_state() {
    return scenario.update([&](Window&, App& app) { return copy_of(group->read(app).state()); });
  }

  // The pressed flag of the handle of panel `ix`; none when it has no
  // handle (for panel 0 the index before it wraps, as a handle's would).
  std::optional<bool> handle_pressed(std::size_t ix) {
    return scenario.update([&](Window& window, App&) {
      // The probe sits directly in its panel, so dropping the last part of its id leaves the
      // panel's path. The handle's own id is appended to that, with the index of the panel before
      // it: the handle of panel 1 carries index 0.
      std::vector<zuda::element::ElementId> ids(probes.at(ix).ids().begin(), probes.at(ix).ids().end() - 1);
      ids.push_back(zuda::element::ElementId("ResizableHandle", ix - 1));
      return window.with_element_state<ResizableHandleState>(
          zuda::element::UniqueElementId(std::move(ids)), [](std::optional<ResizableHandleState> state, Window&) {
            // The flag is copied out of its shared cell, and the state that was found is handed
            // back with it, so looking does not change the handle. Without a state the flag stays
            // empty, which means no handle, as opposed to one that is not pressed.
            std::optional<bool> pressed;
            if (state) pressed = *state->pressed->borrow();
            return std::pair(pressed, state.value_or(ResizableHandleState{}));
          });
    });
  }

  std::vector<std::optional<float>> initial_sizes;
  bool with_group;
  std::optional<Entity<ResizableGroup>> group;
  std::optional<zuda::subscription::Subscription> subscription;
  std::vector<ResizableEvent> events;
  std::size_t moves_over_panel_0 = 0;
  std::vector<zuda::element::UniqueElementId> probes;
  // The group's container width; the cached views holding the group and
  // beside it.
  float width = 600;
  std::optional<Entity<CountedView>> holder;
  std::optional<Entity<CountedView>> beside;
  // Declared last so that the fields its closure uses are initialised before it can draw and are
  // destroyed after it. The closure, the view's content and the event subscription all hold
  // `this`, so the scene must not be moved.
  zuda::testing::PointerScenario scenario{[this](Window&, App& app) { return build(app); }};

 private:
  // Only these four fields are carried over; anything else in the copy has its default value.
  static ResizableGroupState copy_of(const ResizableGroupState& state) {
    ResizableGroupState copy;
    copy.resizing_ix = state.resizing_ix;
    copy.panels = state.panels;
    copy.sizes = state.sizes;
    copy.bounds = state.bounds;
    return copy;
  }

  zuda::components::Div build(App& app) {
    zuda::components::Div root = zuda::testing::box_at(0, 0, width, 100);
    if (!with_group) return root;
    // The entities are made once and kept across frames, as a new group each time would lose its
    // sizes and any drag in progress. Clearing `group` while `with_group` is still true would
    // create them all again at the next draw.
    if (!group) {
      holder = app.new_entity<CountedView>([this](Context<CountedView>&) {
        return CountedView{.content = [this](App& app) { return filled_group(app); }};
      });
      beside = app.new_entity<CountedView>([](Context<CountedView>&) { return CountedView{}; });
      group = app.new_entity<ResizableGroup>([](Context<ResizableGroup>& cx) { return ResizableGroup("group", cx); });
      subscription = app.subscribe<ResizableEvent>(
          *group, [this](const Entity<ResizableGroup>&, const ResizableEvent& event, App&) { events.push_back(event); });
    }
    return std::move(root)
        .child(zuda::element::AnyView(*holder).cached(full_size()))
        .child(zuda::element::AnyView(*beside).cached(full_size()));
  }

  zuda::element::AnyElement filled_group(App& app) {
    // The ids are collected anew in each render of the holder, before the prepaint callbacks fill
    // them in. A frame that reuses the cached view does not come here, so the ids of the last
    // render stay available.
    probes.assign(initial_sizes.size(), {});
    // The panels are handed to the group again for every render, while the sizes reached by
    // dragging stay in the group's state. An initial size passed here therefore does not undo an
    // earlier resize.
    group->update(app, [&](ResizableGroup& owner, Context<ResizableGroup>&) {
      for (std::size_t ix = 0; ix < initial_sizes.size(); ++ix) {
        Resizable panel = resizable().child(probe(ix));
        if (initial_sizes[ix]) panel = std::move(panel).set_initial_size(px(*initial_sizes[ix]));
        if (ix == 0) {
          panel = std::move(panel).child(zuda::components::div().size_full().on_mouse_move(
              [this](const zuda::mouse::MouseMoveEvent&, Window&, App&) { ++moves_over_panel_0; }));
        }
        owner.child_(std::move(panel));
      }
    });
    return zuda::element::into_any_element(*group);
  }

  static std::shared_ptr<const zuda::style::StyleRefinement> full_size() {
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->size.width = style->size.height = geometry::Length(geometry::relative(1.0f));
    return style;
  }

  zuda::testing::StyledTestElement probe(std::size_t ix) {
    return zuda::testing::StyledTestElement(zuda::style::Style{})
        .id(zuda::element::ElementId("probe"))
        .on_prepaint([this, ix](const zuda::element::UniqueElementId* id, const Bounds<Pixels>&, Window&, App&) {
          probes[ix] = *id;
        });
  }
};

// Reads what the layout produced, as opposed to the sizes the group stores, so a test can tell
// whether a stored size reached the screen.
std::vector<float> recorded_widths(const ResizableGroupState& state) {
  std::vector<float> out;
  for (const ResizablePanelRecord& panel : state.panels) out.push_back(panel.bounds.size.width.value);
  return out;
}

TEST(ResizableGroup, AFirstFrameLaysOutByFlexGrowOrTheInitialSizeAndRecordsTheExtents) {
  const struct {
    // An initial 150 leaves 450 for the other two, 225 each. An initial 100 is raised to the
    // minimum of 120, which leaves 480, or 240 each.
    const char* name;
    std::vector<std::optional<float>> initial_sizes;
    std::vector<float> widths;
  } cases[] = {
      {"all growing: equal shares", {std::nullopt, std::nullopt, std::nullopt}, {200, 200, 200}},
      {"an initial size is kept, the others share the rest", {150.0f, std::nullopt, std::nullopt}, {150, 225, 225}},
      {"the minimum holds against an initial size", {100.0f, std::nullopt, std::nullopt}, {120, 240, 240}},
  };
  for (const auto& c : cases) {
    GroupScene scene(c.initial_sizes);
    const ResizableGroupState state = scene.group_state();
    EXPECT_EQ(recorded_widths(state), c.widths) << c.name;
    EXPECT_EQ(values(state.sizes), c.widths) << c.name;
    EXPECT_EQ(state.bounds.size.width.value, 600.0f) << c.name;
  }
}

TEST(ResizableGroup, ADragResizesThePanelBeforeTheBoundaryAndEmitsOneEventWithTheFinalSize) {
  GroupScene scene;
  // The boundary at x = 200 belongs to the handle of panel 1 but resizes panel 0, hence index 0 in
  // the event. Panel 0 starts at x = 0, so the pointer at 260 is also its new width.
  scene.scenario.drag({px(200), px(50)}, {px(260), px(50)});
  const ResizableGroupState state = scene.group_state();
  EXPECT_EQ(values(state.sizes), (std::vector<float>{260, 140, 200}));
  EXPECT_EQ(recorded_widths(state), (std::vector<float>{260, 140, 200})) << "laid out so";
  EXPECT_EQ(state.resizing_ix, std::nullopt);
  EXPECT_EQ(scene.events, (std::vector<ResizableEvent>{ResizableEvent::resize_completed(0, px(260))}));
}

TEST(ResizableGroup, AReleaseLostOutsideEndsTheDragAtTheNextMoveWithoutTheButton) {
  GroupScene scene;
  // Starts on the boundary between panels 1 and 2. Panel 1 begins at x = 200, so the pointer at
  // 450 makes it 450 - 200 = 250 wide, and panel 2 drops to 150.
  scene.scenario.press(400, 50);
  scene.scenario.move_to(420, 50, zuda::mouse::MouseButton::Left);
  scene.scenario.move_to(450, 50, zuda::mouse::MouseButton::Left);
  ASSERT_EQ(values(scene.group_state().sizes), (std::vector<float>{200, 250, 150}));
  // Moves during a drag already change the sizes, but the event waits for the end of the drag.
  ASSERT_TRUE(scene.events.empty());

  // The release happened outside the window: the next move comes without the button.
  scene.scenario.move_to(500, 50);
  // The move to 500 has already ended the drag. This second one shows that nothing follows the
  // pointer any more and that no second event is emitted; the size reported is the 250 reached
  // while the button was held.
  scene.scenario.move_to(550, 50);
  const ResizableGroupState state = scene.group_state();
  EXPECT_EQ(values(state.sizes), (std::vector<float>{200, 250, 150})) << "the boundary no longer follows";
  EXPECT_EQ(state.resizing_ix, std::nullopt);
  EXPECT_EQ(scene.events, (std::vector<ResizableEvent>{ResizableEvent::resize_completed(1, px(250))}));
}

TEST(ResizableGroup, APressOnAHandleSetsItsPressedFlagAndAReleaseClearsIt) {
  GroupScene scene;
  // False rather than empty: the handle's state exists before any press, so the lookup has found
  // the right id.
  EXPECT_EQ(scene.handle_pressed(1), false);
  scene.scenario.press(200, 50);
  EXPECT_EQ(scene.handle_pressed(1), true);
  scene.scenario.release(200, 50);
  EXPECT_EQ(scene.handle_pressed(1), false);
}

TEST(ResizableGroup, AFrameThatLaysThePanelsOutAsBeforeLeavesWhatTheyHoldToReplay) {
  GroupScene scene;
  const auto renders = [&](const std::optional<Entity<CountedView>>& view) {
    return scene.scenario.update([&](Window&, App& app) { return view->read(app).renders; });
  };
  // A frame drawn for the view beside the group, and nothing else.
  const auto frame_for_the_view_beside = [&] {
    scene.scenario.update([&](Window&, App& app) {
      scene.beside->update(app, [](CountedView&, Context<CountedView>& cx) { cx.notify(); });
    });
    scene.scenario.frame();
  };

  // One frame is drawn before the baseline is taken, so a render still due from the first layout
  // is not counted against the frames that follow.
  frame_for_the_view_beside();
  const int settled = renders(scene.holder);
  const int beside = renders(scene.beside);
  frame_for_the_view_beside();
  frame_for_the_view_beside();
  EXPECT_EQ(renders(scene.beside), beside + 2) << "each frame was drawn";
  EXPECT_EQ(renders(scene.holder), settled) << "the panels recorded the bounds they already had";

  // A narrower container lays the panels out anew: the group takes the new
  // extents as its panels' sizes, renders once for them, and then rests.
  scene.width = 450;
  scene.scenario.redraw();
  const int after_redraw = renders(scene.holder);
  frame_for_the_view_beside();
  EXPECT_EQ(renders(scene.holder), after_redraw + 1) << "the group renders at the new sizes";
  frame_for_the_view_beside();
  frame_for_the_view_beside();
  EXPECT_EQ(renders(scene.holder), after_redraw + 1) << "laid out at those sizes, nothing changed";
  const ResizableGroupState state = scene.group_state();
  EXPECT_EQ(recorded_widths(state), (std::vector<float>{150, 150, 150}));
  EXPECT_EQ(values(state.sizes), (std::vector<float>{150, 150, 150}));
}

TEST(ResizableGroup, TheFirstPanelHasNoHandle) {
  GroupScene scene({std::nullopt});
  EXPECT_EQ(scene.group_state().sizes.size(), 1u);
  EXPECT_EQ(scene.handle_pressed(0), std::nullopt);
}

TEST(ResizableGroup, TheHandleHidesWhatLiesBelowItFromThePointer) {
  GroupScene scene;
  // The boundary is at 200 and the handle reaches back to 196, so 198 is inside panel 0 but
  // covered. At 150 the same box counts the move, which shows that its listener works.
  scene.scenario.move_to(198, 50);
  EXPECT_EQ(scene.moves_over_panel_0, 0u) << "the handle of panel 1 reaches 4 px into panel 0";
  scene.scenario.move_to(150, 50);
  EXPECT_EQ(scene.moves_over_panel_0, 1u);
}

TEST(ResizableGroup, DroppingTheOwnersHandleReleasesTheGroupAndItsPanels) {
  GroupScene scene({std::nullopt, std::nullopt, std::nullopt}, false);
  // Counted with the window already open but no group yet, so that only the entities added by the
  // scene can make a difference at the end.
  const std::size_t before = scene.scenario.update([](Window&, App& app) { return app.entity_manager().stored_count(); });

  scene.with_group = true;
  scene.scenario.redraw();
  // A finished drag comes first, so that the handlers and state it leaves behind are part of what
  // must not keep the group alive.
  scene.scenario.drag({px(200), px(50)}, {px(260), px(50)});
  ASSERT_EQ(scene.events.size(), 1u);

  scene.group.reset();
  scene.holder.reset();
  scene.beside.reset();
  // Must be cleared before the redraw, or the next frame would find no group and build a new one.
  // The subscription is left in place on purpose of the check: holding it must not keep the group
  // stored.
  scene.with_group = false;
  scene.scenario.redraw();
  EXPECT_EQ(scene.scenario.update([](Window&, App& app) { return app.entity_manager().stored_count(); }), before);
}

TEST(ResizableGroupDeathTest, APanelOutsideItsGroupStops) {
  // The two ways a panel can lack its place: it was never put in a group, or it names index 3 in a
  // new group that was given no panels. The different messages show which of the two checks
  // stopped it.
  const struct {
    const char* name;
    bool in_group;
    const char* stop;
  } cases[] = {
      {"no group", false, "resizable must have resizable group state entity"},
      {"an index the group has no record for", true, "resizable group state entity resizable"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          zuda::testing::PointerScenario scenario([&](Window&, App& app) {
            Resizable panel = resizable();
            if (c.in_group) {
              const Entity<ResizableGroup> group = app.new_entity<ResizableGroup>(
                  [](Context<ResizableGroup>& cx) { return ResizableGroup("group", cx); });
              panel = std::move(panel).in_group(3, Axis::Horizontal, group.downgrade());
            }
            return zuda::testing::box_at(0, 0, 600, 100).child(std::move(panel));
          });
        },
        c.stop)
        << c.name;
  }
}

}  // namespace
}  // namespace headless::resizable
