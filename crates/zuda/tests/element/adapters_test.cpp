/*
 * Draws small trees of views, components, state components and stateful elements, and checks how
 * each adapter shows up around its content. Probe elements record what they see in each phase,
 * such as the id stack, current view, dispatch node and bounds, in a log shared through the
 * fixture. Tests draw a frame first and then read that log, together with the dispatch tree of the
 * rendered frame. The last part covers state kept under an element's id from one frame to the
 * next.
 */
#include <gtest/gtest.h>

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
#include "zuda/element/state_component.h"
#include "zuda/element/stateful_element.h"
#include "zuda/element/view.h"
#include "zuda/window/required_element_state.h"

namespace zuda::tests {
namespace {

using element::AnyElement;
using element::ElementId;
using element::NoState;
using element::StatefulElement;
using element::UniqueElementId;
using geometry::px;
using window::Window;
using Bounds = geometry::Bounds<geometry::Pixels>;

// An element without an id gives an empty path, so callers can compare sizes without checking the
// optional first.
std::vector<ElementId> path_of(std::optional<UniqueElementId> id) {
  if (!id) return {};
  return {id->ids().begin(), id->ids().end()};
}

//-----------------------------------------------------------------------------
// Views
//-----------------------------------------------------------------------------

struct InnerView {
  static constexpr std::string_view type_name = "zuda::tests::InnerView";
  std::shared_ptr<ProbeLog> log;
  std::optional<entity::EntityId> current_during_render;

  Probe render(Window& window, Context<InnerView>&) {
    // Stored in the view's own state, since render cannot return it; the test reads it back from
    // the entity after the draw.
    current_during_render = window.rendered_view_stack().current();
    return Probe("inner child", log).id(ElementId("leaf"));
  }
};

struct OuterView {
  static constexpr std::string_view type_name = "zuda::tests::OuterView";
  std::shared_ptr<ProbeLog> log;
  Entity<InnerView> inner;

  // The inner view is placed as a child of the probe, so drawing the outer view renders the inner
  // one within the outer one's content.
  Probe render(Window&, Context<OuterView>&) { return Probe("outer child", log).child(inner); }
};

TEST(ViewElement, ItsChildRunsUnderTheViewAndItsRenderUnderTheViewAroundIt) {
  TreeWindowFixture f;
  const Entity<InnerView> inner = f.update([&](AppManager& manager) {
    return manager.app().new_entity<InnerView>([&](Context<InnerView>&) { return InnerView{f.log, std::nullopt}; });
  });
  const Entity<OuterView> outer = f.update([&](AppManager& manager) {
    return manager.app().new_entity<OuterView>([&](Context<OuterView>&) { return OuterView{f.log, inner}; });
  });
  f.draw([&](Window&, App&) { return outer; });

  const std::optional<entity::EntityId> during_render =
      f.update([&](AppManager& manager) { return inner.read(manager.app()).current_during_render; });
  EXPECT_EQ(during_render, outer.entity_id()) << "the inner view renders as the outer view's content";
  for (const ProbePhase phase : {ProbePhase::RequestLayout, ProbePhase::Prepaint, ProbePhase::Paint}) {
    const ProbeSight child = f.log->one("inner child", phase);
    EXPECT_EQ(child.current_view, inner.entity_id());
    const std::vector<ElementId> ids = path_of(child.id);
    // The path is the id at the window's root, the outer view, the inner view and the leaf. The
    // comparison below starts at the second, as the first does not come from these views.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(std::vector<ElementId>(ids.begin() + 1, ids.end()),
              (std::vector<ElementId>{ElementId(outer.entity_id()), ElementId(inner.entity_id()), ElementId("leaf")}));
    EXPECT_EQ(f.log->one("outer child", phase).current_view, outer.entity_id());
  }
  f.in_window([&](Window& window, App&) {
    const dispatch::DispatchTree& tree = window.rendered_frame().dispatch_tree;
    const ProbeSight child = f.log->one("inner child", ProbePhase::Prepaint);
    // The lookup by view id must lead to the node directly above the child's, which shows that the
    // view has a node of its own and does not share the child's.
    const std::optional<dispatch::NodeIndex> view_node = tree.view_node(inner.entity_id());
    ASSERT_TRUE(view_node.has_value());
    EXPECT_EQ(tree.node(*child.node)->parent, view_node) << "the view's own node carries the view";
  });
}

TEST(ViewElementDeathTest, AViewLaidOutDuringItsOwnUpdateStops) {
  TreeWindowFixture f;
  // The whole setup is inside the statement, so the view is created and leased in the child
  // process that is expected to stop.
  EXPECT_DEATH(f.in_window([&](Window& window, App& app) {
    const Entity<InnerView> view =
        app.new_entity<InnerView>([&](Context<InnerView>&) { return InnerView{f.log, std::nullopt}; });
    view.update(app, [&](InnerView&, Context<InnerView>& cx) {
      // The view is already leased by the surrounding update. Laying out its element has to render
      // it, which needs the lease a second time.
      AnyElement element = element::into_any_element(view);
      (void)element.request_layout(window, cx);
    });
  }),
               "cannot lease zuda::tests::InnerView while it is already being updated");
}

//-----------------------------------------------------------------------------
// Components
//-----------------------------------------------------------------------------

struct ProbeCard {
  static constexpr std::string_view type_name = "zuda::tests::card::ProbeCard";
  Probe content;
  // Callable on an rvalue, and moves the content out, so a card is used up by rendering it once.
  Probe render(Window&, App&) && { return std::move(content); }
};

TEST(ComponentElement, ItsContentRunsUnderItsNameInEveryPhaseBelowOneBareNode) {
  TreeWindowFixture f;
  f.draw([&](Window&, App&) {
    return f.probe("around").id(ElementId("around")).child(ProbeCard{f.probe("content").id(ElementId("content"))});
  });
  // The id at the bottom of the stack comes from the window, so it is read from a recorded sight
  // instead of being written out here.
  const ElementId root = f.log->one("around", ProbePhase::RequestLayout).stack.front();
  // A component has no id of its own to give, so its type_name stands in the path between the two
  // probes.
  const std::vector<ElementId> expected{root, ElementId("around"), ElementId("zuda::tests::card::ProbeCard"),
                                        ElementId("content")};
  for (const ProbePhase phase : {ProbePhase::RequestLayout, ProbePhase::Prepaint, ProbePhase::Paint}) {
    EXPECT_EQ(f.log->one("content", phase).stack, expected);
    // The two ids left are the root and "around". A third would mean that the component had not
    // taken its name off again.
    EXPECT_EQ(f.log->one("around", phase).stack_depth_after_children, 2u);
  }
  f.in_window([&](Window& window, App&) {
    const dispatch::DispatchTree& tree = window.rendered_frame().dispatch_tree;
    const dispatch::NodeIndex content = *f.log->one("content", ProbePhase::Prepaint).node;
    const dispatch::NodeIndex around = *f.log->one("around", ProbePhase::Prepaint).node;
    // Walking up from the content: its parent is the component's node, and that node's parent
    // belongs to "around".
    const dispatch::DispatchNode& component = *tree.node(*tree.node(content)->parent);
    EXPECT_EQ(component.parent, around);
    EXPECT_TRUE(component.key_listeners.empty() && component.action_listeners.empty());
    // The node must add no context, focus id or view, so that it changes nothing for key handling
    // on paths that run through it.
    EXPECT_FALSE(component.key_context || component.focus_id || component.view_id);
  });
}

//-----------------------------------------------------------------------------
// State components and stateful elements
//-----------------------------------------------------------------------------

// A state component that renders its state, another element, and notes
// the bounds and node it was prepainted with.
template <typename Content>
class Level : public element::StateComponent<Level<Content>> {
 public:
  Level(std::string name, Content content, std::shared_ptr<ProbeLog> log)
      : name_(std::move(name)), content_(std::move(content)), log_(std::move(log)) {}

  Content render(Window&, App&) {
    // The content can be handed out once. After the reset the optional is empty, so render must
    // not be called again on the same Level.
    Content content = std::move(*content_);
    content_.reset();
    return content;
  }

  NoState prepaint(const UniqueElementId* id, const Bounds& bounds, AnyElement& rendered, Window& window, App& app) {
    // Written before the base class goes on to the rendered element, while the active node is
    // still the one for this level.
    log_->sights.push_back(ProbeSight{.phase = ProbePhase::Prepaint,
                                      .name = name_,
                                      .node = window.next_frame().dispatch_tree.active_node(),
                                      .bounds = bounds});
    return element::StateComponent<Level>::prepaint(id, bounds, rendered, window, app);
  }

 private:
  std::string name_;
  std::optional<Content> content_;
  std::shared_ptr<ProbeLog> log_;
};

TEST(StateComponent, AChainSharesItsContentsLayoutAndNestsOneNodePerLevel) {
  TreeWindowFixture f;
  f.draw([&](Window&, App&) {
    style::Style sized;
    sized.size = {px(40), px(30)};
    // If a level had a layout box of its own around the content, the margin would make its bounds
    // differ from the box's, and the comparison below would catch it.
    sized.margin.left = px(5);
    return Level("top", Level("middle", Level("bottom", f.probe("box").style(sized), f.log), f.log), f.log);
  });
  const ProbeSight box = f.log->one("box", ProbePhase::Prepaint);
  EXPECT_EQ(box.bounds.size, (geometry::Size<geometry::Pixels>{px(40), px(30)}));
  f.in_window([&](Window& window, App&) {
    const dispatch::DispatchTree& tree = window.rendered_frame().dispatch_tree;
    // Starts just above the box and climbs one parent for each level. The innermost level,
    // "bottom", must therefore sit directly above the box, with "middle" and "top" over it.
    std::optional<dispatch::NodeIndex> above = tree.node(*box.node)->parent;
    for (const char* level : {"bottom", "middle", "top"}) {
      const ProbeSight sight = f.log->one(level, ProbePhase::Prepaint);
      EXPECT_EQ(sight.bounds, box.bounds) << level;
      EXPECT_EQ(sight.node, above) << level << ": the node just above the one it rendered";
      above = tree.node(*above)->parent;
    }
  });
  // The box has no id either, so an id here could come only from something above it.
  EXPECT_EQ(f.log->one("box", ProbePhase::RequestLayout).id, std::nullopt) << "no level pushes an id";
}

TEST(StatefulElement, AStatefulBoxRunsExactlyAsTheBox) {
  TreeWindowFixture f;
  f.draw([&](Window&, App&) {
    // The three boxes are siblings with the same id, so their id paths must be equal whether they
    // are wrapped no times, once or twice.
    return f.probe("row")
        .child(f.probe("plain").id(ElementId("box")))
        .child(StatefulElement(f.probe("stateful").id(ElementId("box"))))
        .child(StatefulElement(StatefulElement(f.probe("twice").id(ElementId("box")))));
  });
  for (const ProbePhase phase : {ProbePhase::RequestLayout, ProbePhase::Prepaint, ProbePhase::Paint}) {
    const ProbeSight plain = f.log->one("plain", phase);
    for (const char* name : {"stateful", "twice"}) {
      const ProbeSight sight = f.log->one(name, phase);
      EXPECT_EQ(sight.id, plain.id) << name;
      EXPECT_EQ(sight.stack, plain.stack) << name;
      // Only the size is compared, because siblings in one row need not have the same origin.
      EXPECT_EQ(sight.bounds.size, plain.bounds.size) << name;
    }
  }
}

TEST(TypedAccess, EachElementAnswersItsOwnTypeInEveryPhase) {
  TreeWindowFixture f;
  f.in_window([&](Window& window, App& app) {
    const Entity<InnerView> view =
        app.new_entity<InnerView>([&](Context<InnerView>&) { return InnerView{f.log, std::nullopt}; });
    AnyElement stateful = element::into_any_element(StatefulElement(f.probe("s")));
    AnyElement component = element::into_any_element(ProbeCard{f.probe("c")});
    AnyElement viewed = element::into_any_element(view);
    AnyElement level = element::into_any_element(Level("l", f.probe("l box"), f.log));
    // Wraps an AnyElement inside another AnyElement. The outer one then holds the type AnyElement,
    // so a downcast to Probe does not look through to the inner element.
    AnyElement erased = AnyElement::make(element::into_any_element(f.probe("e")));
    // Run before layout, after layout and after paint, since an element keeps different state in
    // each phase and the answers must not depend on it.
    const auto answers = [&](std::string_view when) {
      EXPECT_NE(stateful.downcast<StatefulElement<Probe>>(), nullptr) << when;
      // The wrapper answers with its own type and not with that of the element inside it.
      EXPECT_EQ(stateful.downcast<Probe>(), nullptr) << when;
      EXPECT_NE(component.downcast<element::Component<ProbeCard>>(), nullptr) << when;
      EXPECT_NE(viewed.downcast<element::ViewElement<InnerView>>(), nullptr) << when;
      EXPECT_NE(level.downcast<Level<Probe>>(), nullptr) << when;
      EXPECT_NE(erased.downcast<AnyElement>(), nullptr) << when;
      EXPECT_EQ(erased.downcast<Probe>(), nullptr) << when;
    };
    answers("before layout");
    for (AnyElement* element : {&stateful, &component, &viewed, &level, &erased}) {
      (void)element->layout_as_root(geometry::AvailableSpace::definite_size({px(50), px(50)}), window, app);
    }
    answers("laid out");
    for (AnyElement* element : {&stateful, &component, &viewed, &level, &erased}) {
      (void)element->prepaint(window, app);
      element->paint(window, app);
    }
    answers("painted");
  });
}

//-----------------------------------------------------------------------------
// Element state of an element that needs it
//-----------------------------------------------------------------------------

// Counts the frames it was laid out in a row under its id.
struct FrameTally {
  // The text the process stops with when the element has no id.
  static constexpr std::string_view missing_id_message = "a tally needs an id";
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  std::optional<ElementId> id;
  std::shared_ptr<std::vector<std::optional<int>>> seen;

  std::optional<ElementId> element_id() const { return id; }
  element::LayoutRequest<NoState> request_layout(const UniqueElementId* unique_id, Window& window, App& app) {
    // The callback gets the state stored under this id in the previous frame, or nothing, and
    // returns a pair: the layout request, which is passed on to the caller, and the state to store
    // for the next frame.
    return window::with_required_element_state<int, FrameTally>(
        unique_id, window, [&](std::optional<int> previous, Window& window) {
          seen->push_back(previous);
          // With no previous state the tally becomes 0 + 1 = 1. A previous 2 becomes 3.
          return std::pair(element::LayoutRequest<NoState>{window.request_layout(style::Style{}, std::nullopt, app), {}},
                           previous.value_or(0) + 1);
        });
  }
  NoState prepaint(const UniqueElementId*, const Bounds&, NoState&, Window&, App&) { return {}; }
  void paint(const UniqueElementId*, const Bounds&, NoState&, NoState&, Window&, App&) {}
};

TEST(RequiredElementState, LivesAcrossFramesUnderOneIdAndStartsAgainUnderAnother) {
  TreeWindowFixture f;
  const auto seen = std::make_shared<std::vector<std::optional<int>>>();
  // The first "a" finds nothing and stores 1, the second sees 1 and stores 2, the third sees 2.
  // Then "b" starts with nothing. State is kept from one frame to the next, so the frame without
  // "a" loses its tally, and the last "a" starts with nothing again.
  for (const char* id : {"a", "a", "a", "b", "a"}) {
    f.draw([&](Window&, App&) { return FrameTally{ElementId(std::string(id)), seen}; });
  }
  EXPECT_EQ(*seen, (std::vector<std::optional<int>>{std::nullopt, 1, 2, std::nullopt, std::nullopt}));
}

TEST(RequiredElementStateDeathTest, WithoutAnIdStopsWithTheTypesMessage) {
  TreeWindowFixture f;
  const auto seen = std::make_shared<std::vector<std::optional<int>>>();
  // The missing id is noticed during layout, inside the draw, so the draw itself is the statement
  // that has to stop.
  EXPECT_DEATH(f.draw([&](Window&, App&) { return FrameTally{std::nullopt, seen}; }), "a tally needs an id");
}

}  // namespace
}  // namespace zuda::tests
