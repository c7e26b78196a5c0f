/*
 * Checks how a window derives an element's unique id from the stack of ids around it, and how that
 * id keys state carried from one frame to the next. The identity tests push ids directly or draw
 * small element trees, then compare the recorded paths. The state tests mostly go through a
 * counter that stores one more than it saw, so the number read tells which earlier requests
 * survived. The entity tests do the same inside a rendered view, where the stored state is an
 * entity. State lives by frames, so the order of the draws is part of each of those tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "window/window_fixture.h"
#include "xlog/testing/log_capture.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/testing/styled_test_element.h"

namespace zuda::tests {
namespace {

using element::ElementId;
using element::UniqueElementId;
using geometry::AvailableSpace;
using geometry::px;
using style::Style;
using window::Window;
using zuda::testing::StyledTestElement;

// Spells out an expected id by hand, outermost id first, for comparison with what the window
// derived.
UniqueElementId path(std::vector<ElementId> ids) { return UniqueElementId(std::move(ids)); }

// Lays `root` out in a 100 × 100 window area, then prepaints and paints it.
void draw_tree(element::AnyElement root, Window& window, App& app) {
  (void)root.layout_as_root(AvailableSpace::definite_size({px(100), px(100)}), window, app);
  (void)root.prepaint_at({}, window, app);
  root.paint(window, app);
}

// An element that writes down the unique id it is prepainted with.
StyledTestElement recording(ElementId id, std::optional<UniqueElementId>& seen) {
  // The callback keeps a reference to `seen`, so the optional has to outlive the prepaint. The id
  // pointer is dereferenced unchecked, which relies on the id given to the element here.
  return StyledTestElement(Style{}).id(std::move(id)).on_prepaint(
      [&seen](const UniqueElementId* unique_id, const auto&, Window&, App&) { seen = *unique_id; });
}

//-----------------------------------------------------------------------------
// Identity
//-----------------------------------------------------------------------------

TEST(ElementIdentity, FortyNestedIdsAreDistinctAtEveryLevel) {
  WindowFixture f;
  f.in_window([](Window& window, App&) {
    std::vector<UniqueElementId> levels;
    // The same two ids alternate: only the whole path tells the levels apart.
    std::function<void()> descend = [&] {
      // Ends the recursion once 40 levels are recorded; the scopes then close from the innermost
      // outwards.
      if (levels.size() == 40) return;
      // The number of levels so far is the current depth: depth 0 gets "even", depth 1 "odd",
      // depth 2 "even" again.
      window.with_unique_element_id(levels.size() % 2 == 0 ? ElementId("even") : ElementId("odd"),
                                    [&](const UniqueElementId& id, Window&) {
                                      levels.push_back(id);
                                      // Descending inside the callback keeps the outer ids on the
                                      // stack. After the callback has returned, the next level
                                      // would be a sibling and not a child.
                                      descend();
                                    });
    };
    descend();
    ASSERT_EQ(levels.size(), 40u);
    for (std::size_t depth = 0; depth < levels.size(); ++depth) {
      ASSERT_EQ(levels[depth].ids().size(), depth + 1);
      if (depth > 0) {
        // Each path must be its parent's path plus one id. At depth 2 the path is even, odd, even,
        // and its first two ids are the whole path of depth 1.
        EXPECT_TRUE(std::ranges::equal(levels[depth - 1].ids(), levels[depth].ids().first(depth))) << depth;
      }
    }
    std::set<std::string> distinct;
    // The set compares printed text, so this also requires that different paths print differently.
    for (const UniqueElementId& id : levels) distinct.insert(id.debug_text());
    EXPECT_EQ(distinct.size(), 40u);
    // All forty scopes have closed by now, and each must have taken back the id it pushed.
    EXPECT_EQ(window.element_id_stack().size(), 0u);
  });
}

TEST(ElementIdentity, WithUniqueElementIdSnapshotsTheStackAndLeavesItAsItFoundIt) {
  WindowFixture f;
  f.in_window([](Window& window, App&) {
    // The callback's result is passed through to the caller, which lets the id leave its scope and
    // be compared once the stack is empty again.
    const UniqueElementId outer = window.with_unique_element_id(ElementId("list"), [](const UniqueElementId& id, Window& window) {
      // Later pushes and pops leave the snapshot alone.
      window.with_unique_element_id(ElementId(3u), [](const UniqueElementId& inner, Window&) {
        EXPECT_EQ(inner, path({ElementId("list"), ElementId(3u)}));
      });
      // A bare push has no scope to undo it, so the matching pop has to come before the callback
      // returns.
      window.element_id_stack().push(ElementId("stray"));
      window.element_id_stack().pop();
      return id;
    });
    EXPECT_EQ(outer, path({ElementId("list")}));  // from an empty stack: length 1
    EXPECT_EQ(window.element_id_stack().size(), 0u);

    // The same check from a stack that is not empty: closing the scope must remove `child` and
    // leave `root`.
    window.element_id_stack().push(ElementId("root"));
    window.with_unique_element_id(ElementId("child"), [](const UniqueElementId&, Window&) {});
    EXPECT_EQ(window.element_id_stack().unique_element_id(), path({ElementId("root")}));
    window.element_id_stack().pop();
  });
}

TEST(ElementIdentity, AnElementWithoutAnIdLeavesItsChildrensIdsAsTheyAre) {
  WindowFixture f;
  f.in_window([](Window& window, App& app) {
    std::optional<UniqueElementId> direct;
    std::optional<UniqueElementId> wrapped;
    draw_tree(element::into_any_element(StyledTestElement(Style{}).id(ElementId("root")).child(recording(ElementId("leaf"), direct))), window,
              app);
    // The same leaf as above, but with an element without an id between it and the root. That
    // element must add nothing, so the path still has two ids.
    draw_tree(element::into_any_element(
                  StyledTestElement(Style{}).id(ElementId("root")).child(StyledTestElement(Style{}).child(recording(ElementId("leaf"), wrapped)))),
              window, app);
    EXPECT_EQ(direct, path({ElementId("root"), ElementId("leaf")}));
    // The line before has shown that `direct` holds a value, so two empty optionals cannot pass as
    // equal here.
    EXPECT_EQ(wrapped, direct);
  });
}

// A component that renders one element with an id.
struct Badge {
  // This string becomes the component's id on the path, so the test below has to repeat it
  // exactly.
  static constexpr std::string_view type_name = "zuda::tests::Badge";
  std::optional<UniqueElementId>* seen;
  // Rendering uses the badge up. The returned element refers to the optional behind `seen` and not
  // to the badge, so only the optional has to live until the prepaint.
  StyledTestElement render(Window&, App&) && { return recording(ElementId("label"), *seen); }
};

// Two ids are set by hand but the path has three: the component puts its type name between its
// parent's id and the id of what it renders.
TEST(ElementIdentity, WhatAComponentRendersHasTheComponentsNameOnItsPath) {
  WindowFixture f;
  f.in_window([](Window& window, App& app) {
    std::optional<UniqueElementId> seen;
    draw_tree(element::into_any_element(StyledTestElement(Style{}).id(ElementId("root")).child(Badge{&seen})), window, app);
    EXPECT_EQ(seen, path({ElementId("root"), ElementId("zuda::tests::Badge"), ElementId("label")}));
  });
}

//-----------------------------------------------------------------------------
// Element state
//-----------------------------------------------------------------------------

const UniqueElementId kCounter = path({ElementId("counter")});

// Requests the counter's int state and stores one more than it saw; returns what it saw.
std::optional<int> bump(Window& window, const UniqueElementId& id = kCounter) {
  // The first half of the returned pair goes back to the caller, the second half is stored. With
  // nothing stored this returns none and stores 1; with 1 stored it returns 1 and stores 2.
  return window.with_element_state<int>(id, [](std::optional<int> previous, Window&) {
    return std::pair(previous, previous.value_or(0) + 1);
  });
}

// Each row is one draw. The third draw reads 2 and stores 3, but the skipped fourth draw does not
// carry that 3 on, so the fifth finds nothing.
TEST(ElementState, LivesWhileItsElementIsVisitedInEveryFrame) {
  WindowFixture f;
  const struct {
    bool visited;
    std::optional<int> seen;
  } frames[] = {
      {true, std::nullopt},  // first visit
      {true, 1},             // the value stored in the frame before
      {true, 2},
      {false, std::nullopt},  // skipped: dropped with this frame
      {true, std::nullopt},   // starts again
  };
  int frame = 0;
  for (const auto& expected : frames) {
    std::optional<int> seen;
    f.draw([&](Window& window, App&) {
      if (expected.visited) seen = bump(window);
    });
    EXPECT_EQ(seen, expected.seen) << "frame " << frame++;
  }
}

TEST(ElementState, RequestsWithinOneFrame) {
  WindowFixture f;
  f.draw([](Window& window, App&) {
    EXPECT_EQ(bump(window), std::nullopt);
    EXPECT_EQ(bump(window), 1);  // the second request sees the first's value

    // Another type under the same id is another state.
    const std::string text = window.with_element_state<std::string>(
        kCounter, [](std::optional<std::string> previous, Window&) { return std::pair(previous.value_or("none"), std::string("kept")); });
    EXPECT_EQ(text, "none");

    // A nested request for the same key starts from none, and the outer one's value wins.
    window.with_element_state<int>(kCounter, [](std::optional<int> previous, Window& window) {
      // The two bumps above stored 1 and then 2.
      EXPECT_EQ(previous, 2);
      // While the outer callback runs, its value is not there to be found. The inner bump
      // therefore stores 1, which the outer request replaces with 10 when it returns.
      EXPECT_EQ(bump(window), std::nullopt);
      return std::pair(0, 10);
    });
    EXPECT_EQ(bump(window), 10);
  });
  // Both states must reach the next frame although they share an id. The last bump read 10 and
  // stored 11, so 11 is what this frame sees first.
  f.draw([](Window& window, App&) {
    EXPECT_EQ(bump(window), 11);
    const std::string text = window.with_element_state<std::string>(
        kCounter, [](std::optional<std::string> previous, Window&) { return std::pair(previous.value_or("none"), std::string("kept")); });
    EXPECT_EQ(text, "kept");
  });
}

TEST(ElementState, TheOptionalFormWithoutAnIdStoresNothing) {
  WindowFixture f;
  f.draw([](Window& window, App&) {
    // Taken before the request, so that the comparison holds whatever the frame has recorded
    // already.
    const std::size_t keys = window.next_frame().accessed_element_states.size();
    // Null stands for an element without an id. The outer optional tells whether there is an id,
    // the inner one whether a value is stored. Here the outer one is empty, and the returned 5 is
    // dropped.
    const bool had_id = window.with_optional_element_state<int>(nullptr, [](std::optional<std::optional<int>> state, Window&) {
      return std::pair(state.has_value(), std::optional<int>(5));
    });
    EXPECT_FALSE(had_id);
    EXPECT_EQ(window.next_frame().accessed_element_states.size(), keys);
    EXPECT_TRUE(window.next_frame().element_states.empty());

    // With an id, an inner none on the first request, then the stored value.
    for (const std::optional<int> expected : {std::optional<int>(), std::optional<int>(7)}) {
      window.with_optional_element_state<int>(&kCounter, [&](std::optional<std::optional<int>> state, Window&) {
        // Wrapping `expected` gives an outer optional that holds a value even when the inner one
        // is none, which keeps a first request apart from a missing id.
        EXPECT_EQ(state, std::optional<std::optional<int>>(expected));
        return std::pair(0, std::optional<int>(7));
      });
    }
  });
}

// The first draw stores 1, the request between the draws reads it and stores 2, and the second
// draw must find that 2 and not the older 1.
TEST(ElementState, AStateRequestedBetweenTwoDrawsIsThereAtTheNextDraw) {
  WindowFixture f;
  f.draw([](Window& window, App&) { bump(window); });
  f.in_window([](Window& window, App&) { EXPECT_EQ(bump(window), 1); });  // an input handler, say
  std::optional<int> seen;
  f.draw([&](Window& window, App&) { seen = bump(window); });
  EXPECT_EQ(seen, 2);
}

TEST(ElementStateDeathTest, StopsOnAStoredStateOfAnotherTypeAnEmptyBoxOrAMissingState) {
  const auto stored = [](util::AnyBox box) {
    // The shared pointer keeps the closure copyable whatever the box allows. The box is moved out
    // when the closure runs, so each closure is good for one run.
    return [box = std::make_shared<util::AnyBox>(std::move(box))](Window& window, App&) mutable {
      // Plants the box under the key that bump asks for, the counter's id with type int, so the
      // request meets this content.
      window.next_frame().element_states.emplace(window::ElementStateKey{kCounter, xstd::TypeId::of<int>()},
                                                 std::move(*box));
      bump(window);
    };
  };
  WindowFixture f;
  // The key says int while the box holds an optional float. A death test runs its statement in a
  // child process, so one fixture serves all three cases and no planted box reaches the next.
  EXPECT_DEATH(f.in_window(stored(util::AnyBox::make<std::optional<float>>(1.0f))),
               "called `Result::unwrap\\(\\)` on an `Err` value: invalid element state type for id, requested \"int\"");
  // The type matches but the optional is empty, which is taken as a request for this state still
  // being in progress.
  EXPECT_DEATH(f.in_window(stored(util::AnyBox::make<std::optional<int>>())),
               "reentrant call to with_element_state for the same state type and element id");
  // There is an id, but the callback hands back no state to store.
  EXPECT_DEATH(f.in_window([](Window& window, App&) {
    window.with_optional_element_state<int>(&kCounter, [](auto, Window&) { return std::pair(0, std::optional<int>()); });
  }),
               "element_state should be present when element_id is provided");
}

//-----------------------------------------------------------------------------
// State entities
//-----------------------------------------------------------------------------

struct Check {
  static constexpr std::string_view type_name = "zuda::tests::Check";
  bool checked = false;
};

struct StateEntityFixture : WindowFixture {
  // The view the checks are drawn in, and how often it was notified.
  Entity<Counter> view = update([](AppManager& manager) { return new_counter(manager.app()); });
  int view_notifications = 0;
  // Members are initialized in declaration order, so the view and its count exist before the
  // subscription uses them. The callbacks capture `this`, so the fixture has to stay where it was
  // built.
  Subscription watch = update([this](AppManager& manager) {
    return manager.app().on_notify_entity(view, [this](AppManager&) {
      ++view_notifications;
      return true;
    });
  });

  // Draws one frame in which each of `checks` (ids under the parent "form")
  // asks for its entity with `initial`; returns the entities.
  std::vector<Entity<Check>> draw_checks(std::vector<ElementId> checks, bool initial) {
    std::vector<Entity<Check>> entities;
    draw([&](Window& window, App& app) {
      // Asking for a state entity needs a view that is being rendered; without this scope the
      // request stops the program, as the last test shows.
      window.with_rendered_view(view.entity_id(), [&](Window& window) {
        window.element_id_stack().with_id(ElementId("form"), [&] {
          for (ElementId& id : checks) {
            // One entity is added per id, in the order given, so index 0 belongs to the first id
            // even when two ids lead to the same entity.
            entities.push_back(window.new_unique_element_state_entity<Check>(std::move(id), Check{initial}, app));
          }
        });
      });
    });
    return entities;
  }

  bool checked(const Entity<Check>& check) {
    return update([&](AppManager& manager) { return check.read(manager.app()).checked; });
  }
};

TEST(StateEntity, TheSameEntityWhileTheElementIsDrawnAndANewOneAfterAFrameWithoutIt) {
  StateEntityFixture f;
  // The two draws pass opposite initial values, so the flag tells which of them took effect.
  const Entity<Check> first = f.draw_checks({ElementId("check")}, true).at(0);
  const Entity<Check> again = f.draw_checks({ElementId("check")}, false).at(0);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(f.checked(again));  // the initial value of a later frame is ignored

  // The test still holds handles to the entity here. They keep the entity but not its place in the
  // window's state, so the next draw must make another.
  f.draw_checks({}, false);  // a frame without the check
  const Entity<Check> fresh = f.draw_checks({ElementId("check")}, false).at(0);
  EXPECT_NE(fresh, first);
  EXPECT_FALSE(f.checked(fresh));
}

TEST(StateEntity, NotifyingItNotifiesTheViewThatMadeIt) {
  StateEntityFixture f;
  // Has to exist before the draw whose records it collects.
  xlog::testing::LogCapture capture;
  const Entity<Check> check = f.draw_checks({ElementId("check")}, false).at(0);
  std::vector<std::string> lines;
  for (const xlog::testing::CapturedRecord& record : capture.records()) {
    // Keeps one target's records, since the comparison below is exact and other messages would
    // upset it.
    if (record.target == "zuda::window::window::element_state") lines.push_back(record.message);
  }
  // Under the root view, the window's first entity.
  EXPECT_EQ(lines, (std::vector<std::string>{"unique_element_id=UniqueElementId([View(EntityId(1v1)), Name(\"form\"), Name(\"check\")])",
                                        "element_state.is_some=false"}));
  // Read after the draw, so that notifications made while drawing do not count.
  const int before = f.view_notifications;
  f.update([&](AppManager& manager) {
    check.update(manager.app(), [](Check& state, Context<Check>& cx) {
      state.checked = true;
      cx.notify();
    });
  });
  EXPECT_EQ(f.view_notifications, before + 1);
}

TEST(StateEntity, TwoChecksWithTheDefaultIdUnderOneParentShareOneEntity) {
  StateEntityFixture f;
  // Default ids are equal, so both requests have the same path and type, and the second finds what
  // the first one made.
  const std::vector<Entity<Check>> checks = f.draw_checks({ElementId(), ElementId()}, false);
  EXPECT_EQ(checks.at(0), checks.at(1));
}

TEST(StateEntityDeathTest, StopsWhenNoViewIsRendering) {
  WindowFixture f;
  // Nothing here opens a rendered view around the request, so looking up the current view finds
  // none.
  EXPECT_DEATH(f.in_window([](Window& window, App& app) {
    window.new_unique_element_state_entity<Check>(ElementId("check"), Check{}, app);
  }),
               "called `Option::unwrap\\(\\)` on a `None` value");
}

}  // namespace
}  // namespace zuda::tests
