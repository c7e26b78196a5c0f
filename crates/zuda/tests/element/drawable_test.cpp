/*
 * Drives elements through request_layout, prepaint and paint, and checks what the AnyElement
 * wrapper guarantees around those calls. Probe elements write what they see in each phase to a log
 * (id, id stack, bounds, dispatch node), and the tests compare those entries across phases and
 * between parent and child. Other tests call the wrapper by hand, to check that a phase out of
 * order stops the program, that layout as a root computes again only for a changed space, and that
 * prepaint reports newly bound focus.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "element/phase_probe.h"
#include "zuda/element/any_element.h"
#include "zuda/element/component.h"
#include "zuda/element/into_element.h"
#include "zuda/testing/styled_test_element.h"

namespace zuda::tests {
namespace {

using element::AnyElement;
using element::ElementId;
using element::NoState;
using element::UniqueElementId;
using geometry::AvailableSpace;
using geometry::px;
using window::Window;
using Bounds = geometry::Bounds<geometry::Pixels>;

geometry::Size<AvailableSpace> definite_space(float width, float height) { return {px(width), px(height)}; }

// An absent id gives an empty list, so a comparison with a non-empty stack fails instead of
// dereferencing nothing.
std::vector<ElementId> ids_of(const std::optional<UniqueElementId>& id) {
  if (!id) return {};
  return {id->ids().begin(), id->ids().end()};
}

//-----------------------------------------------------------------------------
// Ids
//-----------------------------------------------------------------------------

TEST(DrawableIds, AnIdIsPushedInEveryPhaseUnderTheIdsAboveIt) {
  TreeWindowFixture f;
  f.draw([&](Window&, App&) {
    return f.probe("a").id(ElementId("a")).child(
        f.probe("gap").child(f.probe("b").id(ElementId("b")).child(f.probe("gap2").child(f.probe("c").id(ElementId("c"))))));
  });
  // The root view's id is not chosen by the test, so it is read from the bottom of the stack that
  // "a" saw, which holds the root's id and then "a".
  const ElementId root = f.log->one("a", ProbePhase::RequestLayout).stack.front();  // the root view's id
  const std::vector<ElementId> expected{root, ElementId("a"), ElementId("b"), ElementId("c")};
  for (const ProbePhase phase : {ProbePhase::RequestLayout, ProbePhase::Prepaint, ProbePhase::Paint}) {
    const ProbeSight c = f.log->one("c", phase);
    EXPECT_EQ(ids_of(c.id), expected);
    EXPECT_EQ(c.stack, expected) << "the element runs with its own id on top";
    // Elements without an id get none, and push nothing.
    const ProbeSight gap = f.log->one("gap2", phase);
    EXPECT_EQ(gap.id, std::nullopt);
    // The element sits below "b" but has no id, so it sees the first three entries: root, "a" and
    // "b".
    EXPECT_EQ(gap.stack, std::vector<ElementId>(expected.begin(), expected.begin() + 3));
    for (const char* name : {"a", "gap", "b", "gap2", "c"}) {
      const ProbeSight sight = f.log->one(name, phase);
      // Equal depths before and after the children show that each child popped what it pushed, so
      // a following sibling would start from the same stack.
      EXPECT_EQ(sight.stack_depth_after_children, sight.stack.size()) << name << ": the children left the stack as it was";
    }
  }
}

TEST(DrawableIds, FortyNestedIdsOutgrowTheInlineStackAndPopInOrder) {
  TreeWindowFixture f;
  f.draw([&](Window&, App&) {
    Probe inner = f.probe("39").id(ElementId(std::size_t{39}));
    // The tree is built from the inside out. The comparison comes before the decrement, so the
    // body sees 38 down to 0 and the unsigned counter never wraps while it is in use.
    for (std::size_t level = 39; level-- > 0;) {
      inner = f.probe(std::to_string(level)).id(ElementId(level)).child(std::move(inner));
    }
    return inner;
  });
  for (const ProbePhase phase : {ProbePhase::RequestLayout, ProbePhase::Prepaint, ProbePhase::Paint}) {
    for (std::size_t level = 0; level < 40; ++level) {
      const ProbeSight sight = f.log->one(std::to_string(level), phase);
      // Level 0 sees two ids and level 39 sees 41.
      ASSERT_EQ(sight.stack.size(), level + 2) << "the root view's id, then one per level";
      EXPECT_EQ(sight.stack.back(), ElementId(level));
      EXPECT_EQ(ids_of(sight.id), sight.stack);
      EXPECT_EQ(sight.stack_depth_after_children, level + 2);
    }
  }
  // Once the draw is over every push has been matched by a pop, the root view's included.
  f.in_window([](Window& window, App&) { EXPECT_EQ(window.element_id_stack().size(), 0u); });
}

// Answers another id each time it is asked.
struct ShiftingId {
  static constexpr std::string_view type_name = "zuda::tests::ShiftingId";
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  // The counter is shared through a pointer so that the const element_id can advance it and a
  // moved or copied element goes on counting from the same place.
  std::shared_ptr<std::size_t> asked = std::make_shared<std::size_t>(0);

  // The first call answers 0 and the next 1, so two phases that each ask get different ids.
  std::optional<ElementId> element_id() const { return ElementId((*asked)++); }
  element::LayoutRequest<NoState> request_layout(const UniqueElementId*, Window& window, App& app) {
    return {window.request_layout(style::Style{}, std::nullopt, app), {}};
  }
  NoState prepaint(const UniqueElementId*, const Bounds&, NoState&, Window&, App&) { return {}; }
  void paint(const UniqueElementId*, const Bounds&, NoState&, NoState&, Window&, App&) {}
};

#ifndef NDEBUG
// The check is expected only in builds without NDEBUG, so the test is compiled out along with it.
TEST(DrawableDeathTest, AnIdThatChangesBetweenPhasesStops) {
  TreeWindowFixture f;
  EXPECT_DEATH(f.draw([](Window&, App&) { return ShiftingId{}; }),
               "element id changed between phases: zuda::tests::ShiftingId");
}
#endif

//-----------------------------------------------------------------------------
// Order of the phases
//-----------------------------------------------------------------------------

void lay_out_at_100(AnyElement& element, Window& window, App& app) {
  (void)element.layout_as_root(definite_space(100, 100), window, app);
}
// Takes an element through its full life in the one order the wrapper accepts. A case that starts
// with this is testing a call on an element already painted.
void run_all(AnyElement& element, Window& window, App& app) {
  lay_out_at_100(element, window, app);
  (void)element.prepaint(window, app);
  element.paint(window, app);
}

TEST(DrawableDeathTest, EveryCallOutOfOrderStopsWithItsMessage) {
  TreeWindowFixture f;
  using Steps = std::function<void(AnyElement&, Window&, App&)>;
  // Each row makes its legal calls first and the offending call last. The message tells which
  // check stopped the program, so a row that dies early for another reason still fails.
  const struct {
    std::string_view name;
    Steps steps;
    std::string_view message;
  } cases[] = {
      {"request twice",
       [](AnyElement& e, Window& w, App& a) {
         (void)e.request_layout(w, a);
         (void)e.request_layout(w, a);
       },
       "must call request_layout only once"},
      {"request after paint",
       [](AnyElement& e, Window& w, App& a) {
         run_all(e, w, a);
         (void)e.request_layout(w, a);
       },
       "must call request_layout only once"},
      {"measure after prepaint",
       [](AnyElement& e, Window& w, App& a) {
         lay_out_at_100(e, w, a);
         (void)e.prepaint(w, a);
         // Measuring is refused from prepaint on, although the message speaks of painting; the
         // bounds handed out by then must not change.
         lay_out_at_100(e, w, a);
       },
       "cannot measure after painting"},
      {"measure after paint",
       [](AnyElement& e, Window& w, App& a) {
         run_all(e, w, a);
         lay_out_at_100(e, w, a);
       },
       "cannot measure after painting"},
      {"prepaint before layout", [](AnyElement& e, Window& w, App& a) { (void)e.prepaint(w, a); },
       "must call request_layout before prepaint"},
      {"prepaint twice",
       [](AnyElement& e, Window& w, App& a) {
         lay_out_at_100(e, w, a);
         (void)e.prepaint(w, a);
         (void)e.prepaint(w, a);
       },
       "must call request_layout before prepaint"},
      {"prepaint after paint",
       [](AnyElement& e, Window& w, App& a) {
         run_all(e, w, a);
         (void)e.prepaint(w, a);
       },
       "must call request_layout before prepaint"},
      {"paint before layout", [](AnyElement& e, Window& w, App& a) { e.paint(w, a); }, "must call prepaint before paint"},
      {"paint without prepaint",
       [](AnyElement& e, Window& w, App& a) {
         // Layout alone is not enough for paint, so this row expects the same message as painting
         // a fresh element.
         lay_out_at_100(e, w, a);
         e.paint(w, a);
       },
       "must call prepaint before paint"},
      {"paint twice",
       [](AnyElement& e, Window& w, App& a) {
         run_all(e, w, a);
         e.paint(w, a);
       },
       "must call prepaint before paint"},
  };
  for (const auto& c : cases) {
    // The statement runs in a child process, so the abort leaves the fixture here untouched and
    // each row starts with a new element that has been through no phase. The message is matched as
    // a regular expression anywhere in the error output.
    EXPECT_DEATH(f.in_window([&](Window& window, App& app) {
      AnyElement element = element::into_any_element(f.probe("element"));
      c.steps(element, window, app);
    }),
                 std::string(c.message))
        << c.name;
  }
}

// Re-enters its own wrapper from each of its operations: only a wrapper in
// Start accepts a request_layout, so each nested request succeeds only if
// the wrapper shows Start while the element's operation runs.
struct Reentrant {
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  // Holds the wrapper's address, which is known only after the element has been moved into the
  // wrapper. The extra level of sharing lets the test fill it in afterwards.
  std::shared_ptr<AnyElement*> self = std::make_shared<AnyElement*>(nullptr);
  // Shared with the test, which keeps its own pointer and reads the list after the element has
  // been moved away.
  std::shared_ptr<std::vector<std::string>> entered = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<bool> inside = std::make_shared<bool>(false);

  std::optional<ElementId> element_id() const { return std::nullopt; }
  element::LayoutRequest<NoState> request_layout(const UniqueElementId*, Window& window, App& app) {
    reenter("request_layout", window, app);
    return {window.request_layout(style::Style{}, std::nullopt, app), {}};
  }
  NoState prepaint(const UniqueElementId*, const Bounds&, NoState&, Window& window, App& app) {
    reenter("prepaint", window, app);
    return {};
  }
  void paint(const UniqueElementId*, const Bounds&, NoState&, NoState&, Window& window, App& app) {
    reenter("paint", window, app);
  }

  void reenter(std::string phase, Window& window, App& app) {
    // The nested request calls this element's request_layout, which comes back here. Without this
    // guard the two would call each other without end.
    if (*inside) return;
    *inside = true;
    (void)(*self)->request_layout(window, app);
    *inside = false;
    // Reached only when the nested request has returned, so a phase in the list is one in which
    // the wrapper accepted it.
    entered->push_back(std::move(phase));
  }
};

TEST(Drawable, AnElementsOwnOperationsFindTheirWrapperInStart) {
  TreeWindowFixture f;
  f.in_window([](Window& window, App& app) {
    Reentrant reentrant;
    // Both pointers are copied out before the move below, which leaves the local element without
    // them.
    const auto entered = reentrant.entered;
    const auto self = reentrant.self;
    AnyElement element = element::into_any_element(std::move(reentrant));
    *self = &element;
    // The stored address is that of the local variable, so the wrapper must stay where it is while
    // the phases run.
    run_all(element, window, app);
    // One entry per phase: the nested requests return early at the guard and add none.
    EXPECT_EQ(*entered, (std::vector<std::string>{"request_layout", "prepaint", "paint"}));
  });
}

//-----------------------------------------------------------------------------
// Layout as a root
//-----------------------------------------------------------------------------

TEST(DrawableLayoutAsRoot, ComputesAgainOnlyForAChangedSpace) {
  // NaN compares unequal even to itself, so a space with a NaN width counts as changed each time.
  // Zero is the opposite case: +0 and -0 differ in their bits but compare equal, so nothing is
  // computed again.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::string_view name;
    geometry::Size<AvailableSpace> first;
    geometry::Size<AvailableSpace> second;
    bool computes_again;
  } cases[] = {
      {"the same definite space", definite_space(100, 50), definite_space(100, 50), false},
      {"+0 and -0", definite_space(0.0f, 50), definite_space(-0.0f, 50), false},
      {"another width", definite_space(100, 50), definite_space(120, 50), true},
      {"another height", definite_space(100, 50), definite_space(100, 60), true},
      {"min- then max-content",
       {AvailableSpace::min_content(), px(50)},
       {AvailableSpace::max_content(), px(50)},
       true},
      {"min-content twice", AvailableSpace::min_size(), AvailableSpace::min_size(), false},
      {"a NaN width", definite_space(nan, 50), definite_space(nan, 50), true},
  };
  TreeWindowFixture f;
  for (const auto& c : cases) {
    f.in_window([&](Window& window, App& app) {
      // Counts calls of the leaf's measure function, which stand for a layout computation. The
      // tests look only at zero or more than zero, because one computation may measure a leaf
      // several times.
      int measures = 0;
      AnyElement leaf = element::into_any_element(zuda::testing::StyledTestElement(style::Style{}).measured(
          [&measures](auto, auto, Window&, App&) {
            ++measures;
            return geometry::Size<geometry::Pixels>{px(10), px(10)};
          }));
      (void)leaf.layout_as_root(c.first, window, app);
      EXPECT_GT(measures, 0) << c.name << ": a new wrapper requests and computes";
      // Reset so that the next count belongs to the second call alone.
      measures = 0;
      (void)leaf.layout_as_root(c.second, window, app);
      EXPECT_EQ(measures > 0, c.computes_again) << c.name;
      // A min-content or max-content width has no definite value and falls back to 0, so these
      // rows still take the check below. Only the NaN row skips it, since repeating its space
      // would compute again.
      if (!std::isnan(c.second.width.definite().value_or(px(0)).value)) {
        // The space just given is the one kept, also when it compared equal.
        measures = 0;
        (void)leaf.layout_as_root(c.second, window, app);
        // For "another width" the calls give 100, 120 and 120. If the wrapper had kept 100, the
        // third call would measure again.
        EXPECT_EQ(measures, 0) << c.name;
      }
    });
  }
}

TEST(DrawableLayoutAsRoot, AnElementLaidOutAsARootPrepaintsLikeOneOnlyRequested) {
  TreeWindowFixture f;
  f.in_window([&](Window& window, App& app) {
    style::Style sized;
    sized.size = {px(30), px(20)};
    // The same element twice: once laid out as a root, once requested and then solved from outside.
    AnyElement as_root = element::into_any_element(f.probe("as root").id(ElementId("x")).style(sized));
    // Both elements carry the id "x" so that their ids and stacks can be compared directly; the
    // probe names differ only to keep their log entries apart.
    AnyElement requested = element::into_any_element(f.probe("requested").id(ElementId("x")).style(sized));
    // The returned size is the styled 30 by 20, not the 100 by 100 on offer.
    EXPECT_EQ(as_root.layout_as_root(definite_space(100, 100), window, app), (geometry::Size<geometry::Pixels>{px(30), px(20)}));
    const layout::LayoutId id = requested.request_layout(window, app);
    // Does from outside what layout_as_root does in one call: the layout is first requested, then
    // solved for the same space.
    window::compute_layout(window, id, definite_space(100, 100), app);
    (void)as_root.prepaint(window, app);
    (void)requested.prepaint(window, app);
    const ProbeSight root_sight = f.log->one("as root", ProbePhase::Prepaint);
    const ProbeSight requested_sight = f.log->one("requested", ProbePhase::Prepaint);
    // Equal bounds, id and stack mean that prepaint does not depend on which of the two ways the
    // layout was reached.
    EXPECT_EQ(root_sight.bounds, requested_sight.bounds);
    EXPECT_EQ(root_sight.id, requested_sight.id);
    EXPECT_EQ(root_sight.stack, requested_sight.stack);
  });
}

//-----------------------------------------------------------------------------
// Dispatch nodes
//-----------------------------------------------------------------------------

TEST(DrawableDispatch, PrepaintNestsNodesAndPaintLeavesTheLastChildsNodeActive) {
  // During prepaint a node is pushed for each element and popped after its children, which gives
  // the tree its nesting. Paint only makes an element's existing node active and does not restore
  // the parent's, so anything a parent registers after painting its children lands on the node
  // painted last.
  TreeWindowFixture f;
  f.draw([&](Window&, App&) {
    return f.probe("parent").child(f.probe("first").child(f.probe("grandchild"))).child(f.probe("second"));
  });
  const ProbeSight parent = f.log->one("parent", ProbePhase::Prepaint);
  const ProbeSight first = f.log->one("first", ProbePhase::Prepaint);
  const ProbeSight grandchild = f.log->one("grandchild", ProbePhase::Prepaint);
  const ProbeSight second = f.log->one("second", ProbePhase::Prepaint);
  // The nodes' ids were logged during the draw, and the finished tree is looked up in the rendered
  // frame.
  f.in_window([&](Window& window, App&) {
    const dispatch::DispatchTree& tree = window.rendered_frame().dispatch_tree;
    EXPECT_EQ(tree.node(*first.node)->parent, parent.node);
    EXPECT_EQ(tree.node(*second.node)->parent, parent.node);
    EXPECT_EQ(tree.node(*grandchild.node)->parent, first.node);
  });
  EXPECT_EQ(parent.node_after_children, parent.node) << "prepaint pops the children's nodes";
  for (const char* name : {"parent", "first", "grandchild", "second"}) {
    const ProbeSight painted = f.log->one(name, ProbePhase::Paint);
    EXPECT_EQ(painted.node, f.log->one(name, ProbePhase::Prepaint).node)
        << name << ": what it registers before its children goes on its own node";
  }
  // The children paint in order, "first" with its grandchild and then "second", so the parent is
  // left with the node of "second".
  EXPECT_EQ(f.log->one("parent", ProbePhase::Paint).node_after_children, second.node)
      << "nothing makes the parent's node active again";
  // The same holds one level down, where the grandchild is the last to paint under "first".
  EXPECT_EQ(f.log->one("first", ProbePhase::Paint).node_after_children, grandchild.node);
}

//-----------------------------------------------------------------------------
// Focus
//-----------------------------------------------------------------------------

// Binds `handle` in the frame being built when it prepaints.
struct FocusBinder {
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  focus::FocusHandle handle;

  std::optional<ElementId> element_id() const { return std::nullopt; }
  element::LayoutRequest<NoState> request_layout(const UniqueElementId*, Window& window, App& app) {
    return {window.request_layout(style::Style{}, std::nullopt, app), {}};
  }
  NoState prepaint(const UniqueElementId*, const Bounds&, NoState&, Window& window, App&) {
    // Binding happens in prepaint, so the enclosing prepaint call can notice it and return the
    // handle.
    window.set_focus_handle(handle);
    return {};
  }
  void paint(const UniqueElementId*, const Bounds&, NoState&, NoState&, Window&, App&) {}
};

// A component around a focus binder.
struct FocusCard {
  static constexpr std::string_view type_name = "zuda::tests::FocusCard";
  focus::FocusHandle handle;
  // Render consumes the component, so the handle can be moved into the binder.
  FocusBinder render(Window&, App&) && { return FocusBinder{std::move(handle)}; }
};

// A wrapper's prepaint returns a focus handle only if the frame's focus was bound during that very
// call. Here two elements bind the same focused handle, one inside a component and one directly,
// and only the first to prepaint may report it.
TEST(DrawableFocus, APrepaintReportsTheFocusItsSubtreeBoundAndAdaptersLeaveTheRequestWithTheWindow) {
  TreeWindowFixture f;
  f.in_window([](Window& window, App& app) {
    const focus::FocusHandle handle = app.new_focus_handle();
    // Focus is requested before either prepaint, so that binding this handle counts as binding the
    // focused one.
    window.focus(handle);
    AnyElement card = element::into_any_element(FocusCard{handle});
    AnyElement sibling = element::into_any_element(FocusBinder{handle});
    // Both are laid out first because prepaint refuses an element without a layout.
    lay_out_at_100(card, window, app);
    lay_out_at_100(sibling, window, app);
    const std::optional<focus::FocusHandle> reported = card.prepaint(window, app);
    ASSERT_TRUE(reported.has_value()) << "bound inside the component, reported past it";
    EXPECT_EQ(reported->focus_id(), handle.focus_id());
    // Reporting the handle does not take it out of the frame: the window still holds the focus,
    // which is why the sibling below has nothing new to report.
    EXPECT_EQ(window.next_frame().focus, handle.focus_id());
    EXPECT_FALSE(sibling.prepaint(window, app).has_value()) << "bound before: nothing new to report";
  });
}

}  // namespace
}  // namespace zuda::tests
