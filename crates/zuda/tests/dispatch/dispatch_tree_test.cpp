/*
 * Exercises DispatchTree from building to key resolution. Nodes are pushed and popped like
 * elements being painted, and setters such as set_key_context, set_focus_id and on_action apply to
 * the node that is active at that moment, so they must follow its push. A node's path, from the
 * root down to it, then decides which focus ids, actions and key bindings count. The key tests
 * carry the pending keystrokes from one call to the next themselves. Results are turned into short
 * strings, so that a table of cases can state what it expects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zuda/action/no_action.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/window/window.h"

namespace dispatch_tree_actions {
ZUDA_ACTIONS(dispatch_tree_test, First, Second, Third)
}

namespace zuda::dispatch {
namespace {

using dispatch_tree_actions::First;
using dispatch_tree_actions::Second;
using keymap::KeyBinding;
using keymap::KeyContext;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct TreeFixture {
  // The tree is given this same cell, so bindings pushed after the tree was built are still seen
  // by it. It has to be declared before the tree, whose initializer uses it.
  std::shared_ptr<DispatchTree::KeymapCell> keymap = std::make_shared<DispatchTree::KeymapCell>();
  DispatchTree tree{keymap};

  void bind(std::vector<KeyBinding> bindings) { keymap->borrow_mut()->push_key_bindings(std::move(bindings)); }

  // Leaves the new node active: the next push becomes its child, and the caller pops it to go back
  // up. A context that is given must parse, since the result is dereferenced at once.
  NodeIndex push(std::optional<std::string_view> context = std::nullopt) {
    const NodeIndex node = tree.push_node();
    if (context) tree.set_key_context(*KeyContext::parse(*context));
    return node;
  }
};

std::vector<NodeIndex> indices(const DispatchPath& path) { return {path.begin(), path.end()}; }
std::vector<focus::FocusId> ids(const FocusPath& path) { return {path.begin(), path.end()}; }

// Names each context by its first entry, so "Editor" comes back as "Editor". A context without
// entries must not be passed, as front() needs one.
std::vector<std::string> context_names(std::span<const KeyContext> contexts) {
  std::vector<std::string> names;
  for (const KeyContext& context : contexts) names.push_back(context.entries().front().key.to_string());
  return names;
}

// The text must be a valid keystroke, since the parse result is dereferenced at once.
keyboard::Keystroke key(std::string_view text) { return *keyboard::Keystroke::parse(text); }

PendingKeystrokes keys(const std::vector<std::string_view>& texts) {
  PendingKeystrokes keystrokes;
  for (const std::string_view text : texts) keystrokes.push_back(key(text));
  return keystrokes;
}

// The tests ask whether a listener is present and where it sits, so it has nothing to do when
// called.
ActionListener ignore_action() {
  return [](const action::Action&, DispatchPhase, window::Window&, app::App&) {};
}

//-----------------------------------------------------------------------------
// Describing results
//-----------------------------------------------------------------------------

std::string text_of(const keyboard::Keystroke& keystroke) {
  // Modifiers are written in a fixed order, whatever order the binding used, so a keystroke with
  // control and shift on k reads "ctrl-shift-k".
  std::string text;
  if (keystroke.modifiers.control) text += "ctrl-";
  if (keystroke.modifiers.alt) text += "alt-";
  if (keystroke.modifiers.shift) text += "shift-";
  return text + keystroke.key;
}

std::string text_of(const std::vector<KeyBinding>& bindings) {
  std::string text = "[";
  // The text starts as "[" with size 1, so a larger size means a binding is already there and a
  // space is due. Two bindings give "[First Second]", none give "[]".
  for (const KeyBinding& binding : bindings) text += (text.size() > 1 ? " " : "") + binding.action().debug_text();
  return text + "]";
}

std::string text_of(const Replays& replays) {
  std::string text;
  for (const Replay& replay : replays) {
    // A replay without bindings still prints its empty brackets, as in "replay b []", which lets a
    // case tell it apart from a keystroke that was not replayed.
    text += (text.empty() ? "" : "; ") + std::string("replay ") + text_of(replay.keystroke) + " " +
            text_of(replay.bindings);
  }
  return text;
}

// "replay a [First]; pending [a b]; bindings [Second]", empty parts left out.
std::string text_of(const KeyDispatchResult& result) {
  // Collecting the parts first means the separator is needed in one place, whichever of the three
  // are present.
  std::vector<std::string> parts;
  if (!result.to_replay.empty()) parts.push_back(text_of(result.to_replay));
  if (!result.pending.empty()) {
    std::string pending = "pending [";
    for (const keyboard::Keystroke& keystroke : result.pending) {
      pending += (pending.back() == '[' ? "" : " ") + text_of(keystroke);
    }
    parts.push_back(pending + "]");
  }
  if (!result.bindings.empty()) parts.push_back("bindings " + text_of(result.bindings));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

//-----------------------------------------------------------------------------
// Building and paths
//-----------------------------------------------------------------------------

TEST(DispatchTree, PathsFollowTheParentLinks) {
  // Nodes are numbered in push order: root 0, a 1, a1 2, b 3. The two pops after a1 go back to the
  // root, which makes b a sibling of a.
  TreeFixture f;
  const NodeIndex root = f.push();
  const NodeIndex a = f.push();
  const NodeIndex a1 = f.push();
  f.tree.pop_node();
  f.tree.pop_node();
  const NodeIndex b = f.push();
  f.tree.pop_node();
  f.tree.pop_node();

  EXPECT_THAT(indices(f.tree.dispatch_path(root)), ElementsAre(0u));
  EXPECT_THAT(indices(f.tree.dispatch_path(a1)), ElementsAre(root, a, a1));
  EXPECT_THAT(indices(f.tree.dispatch_path(b)), ElementsAre(root, b));
  EXPECT_THAT(indices(f.tree.dispatch_path(9)), ElementsAre(9u)) << "an index that is no node stands alone";
  // Four pushes were matched by four pops, so nothing is left active.
  EXPECT_EQ(f.tree.active_node(), std::nullopt);
}

struct FocusTree : TreeFixture {
  // root R ─┬─ a A ── a1 A1
  //         └─ b B
  focus::FocusId R{1, 1}, A{2, 1}, A1{3, 1}, B{4, 1}, Unknown{9, 1};
  // The constructor sets these to 2 and 3, as the root takes 0 and a takes 1.
  NodeIndex a1 = 0, b = 0;

  // Pops as often as it pushes, so no node is active afterwards. A test that wants to add a
  // listener has to call set_active_node first.
  FocusTree() {
    f_push(R);
    f_push(A);
    a1 = f_push(A1);
    tree.pop_node();
    tree.pop_node();
    b = f_push(B);
    tree.pop_node();
    tree.pop_node();
  }
  NodeIndex f_push(focus::FocusId id) {
    const NodeIndex node = tree.push_node();
    // Acts on the active node, which is the one just pushed.
    tree.set_focus_id(id);
    return node;
  }
};

TEST(DispatchTree, FocusPathsAndContainment) {
  FocusTree f;
  EXPECT_THAT(ids(f.tree.focus_path(f.A1)), ElementsAre(f.R, f.A, f.A1));
  EXPECT_THAT(ids(f.tree.focus_path(f.Unknown)), IsEmpty());

  struct Case {
    focus::FocusId parent, child;
    bool contains;
  };
  // Containment runs downward: A contains A1 but not the other way round, and siblings do not
  // contain each other. An id contains itself even when no node carries it, as the Unknown pair
  // shows, while A does not contain an id missing from the tree.
  for (const Case& c : {Case{f.A, f.A1, true}, Case{f.R, f.B, true}, Case{f.A1, f.A, false},
                        Case{f.A, f.B, false}, Case{f.Unknown, f.Unknown, true}, Case{f.A, f.Unknown, false}}) {
    EXPECT_EQ(f.tree.focus_contains(c.parent, c.child), c.contains)
        << c.parent.debug_text() << " contains " << c.child.debug_text();
  }
}

TEST(DispatchTree, AnActionIsAvailableOnlyAlongThePath) {
  FocusTree f;
  // on_action hangs the listener on the active node, so First goes to b and, after the switch to
  // node 0, Second goes to the root.
  f.tree.set_active_node(f.b);
  f.tree.on_action(xstd::TypeId::of<First>(), ignore_action());
  f.tree.set_active_node(0);
  f.tree.on_action(xstd::TypeId::of<Second>(), ignore_action());

  EXPECT_TRUE(f.tree.is_action_available(First{}, f.b));
  EXPECT_FALSE(f.tree.is_action_available(First{}, f.a1)) << "its only listener sits on a sibling branch";
  // The path of a1 is root, a, a1, so it meets the root's listener.
  EXPECT_TRUE(f.tree.is_action_available(Second{}, f.a1));
}

TEST(DispatchTree, RootActionListenersHangOnTheRootNodeFromBeforeItExists) {
  TreeFixture f;
  f.tree.on_root_action(xstd::TypeId::of<First>(), ignore_action());  // held: no node yet
  const NodeIndex root = f.push();
  const NodeIndex child = f.push();
  f.tree.on_root_action(xstd::TypeId::of<Second>(), ignore_action());  // while the child is active
  EXPECT_TRUE(f.tree.is_action_available(First{}, root));
  EXPECT_TRUE(f.tree.is_action_available(Second{}, root));
  // Second was registered while the child was active and still went to the root, so the child has
  // no listener.
  EXPECT_EQ(f.tree.node(child)->action_listeners.size(), 0u);

  // A cleared tree forgets what was held for its next root.
  f.tree.clear();
  // This listener is held because the cleared tree has no root. The second clear has to drop it,
  // or the root pushed next would pick it up.
  f.tree.on_root_action(xstd::TypeId::of<First>(), ignore_action());
  f.tree.clear();
  EXPECT_FALSE(f.tree.is_action_available(First{}, f.push()));
}

TEST(DispatchTree, SetActiveNodeRetracesThePaintOrder) {
  TreeFixture f;
  const NodeIndex root = f.push("Workspace");
  const NodeIndex a = f.push("Pane");
  const NodeIndex a1 = f.push("Editor");
  f.tree.pop_node();
  f.tree.pop_node();
  const NodeIndex b = f.push("Menu");
  f.tree.pop_node();
  f.tree.pop_node();

  struct Step {
    NodeIndex activate;
    std::vector<NodeIndex> stack;
    std::vector<std::string> contexts;
  };
  // The steps share one tree, and each starts from the stacks the step before it left. Going from
  // a1 to b, for instance, has to take Editor and Pane off before Menu goes on.
  for (const Step& step : {Step{root, {root}, {"Workspace"}}, Step{a, {root, a}, {"Workspace", "Pane"}},
                           Step{a1, {root, a, a1}, {"Workspace", "Pane", "Editor"}},
                           Step{b, {root, b}, {"Workspace", "Menu"}}, Step{root, {root}, {"Workspace"}}}) {
    f.tree.set_active_node(step.activate);
    EXPECT_THAT(std::vector<NodeIndex>(f.tree.node_stack().begin(), f.tree.node_stack().end()),
                ::testing::ElementsAreArray(step.stack))
        << "activating " << step.activate;
    EXPECT_THAT(context_names(f.tree.context_stack()), ::testing::ElementsAreArray(step.contexts));
  }
}

TEST(DispatchTree, SetActiveNodeRebuildsTheStacksWhenTheParentIsNotOnThem) {
  TreeFixture f;
  const entity::EntityId view{1, 7};
  const NodeIndex root = f.push("Workspace");
  f.tree.set_view_id(view);
  const NodeIndex a = f.push("Pane");
  const NodeIndex a1 = f.push("Editor");
  f.tree.pop_node();
  f.tree.pop_node();
  // Has no key context, so while b is active the context stack holds just Workspace. Pane and
  // Editor must therefore be found again through the parent links.
  const NodeIndex b = f.push();

  // b is active; a1's parent a is not on the stack.
  f.tree.set_active_node(a1);
  EXPECT_THAT(std::vector<NodeIndex>(f.tree.node_stack().begin(), f.tree.node_stack().end()),
              ElementsAre(root, a, a1));
  EXPECT_THAT(context_names(f.tree.context_stack()), ElementsAre("Workspace", "Pane", "Editor"));
  EXPECT_THAT(std::vector<entity::EntityId>(f.tree.view_stack().begin(), f.tree.view_stack().end()),
              ElementsAre(view));
  (void)b;
}

TEST(DispatchTree, SetViewIdSkipsTheInnermostView) {
  TreeFixture f;
  const entity::EntityId view{1, 7};
  const NodeIndex root = f.push();
  f.tree.set_view_id(view);
  const NodeIndex child = f.push();
  // The view is already the innermost one on the stack, so this call records nothing: the child
  // gets no view_id and the lookup still leads to the root.
  f.tree.set_view_id(view);
  EXPECT_EQ(f.tree.node(child)->view_id, std::nullopt);
  EXPECT_EQ(f.tree.view_node(view), root);
  f.tree.pop_node();
  // Popping the child must not take the view off, because the child never put it on. It goes when
  // the root is popped.
  EXPECT_EQ(f.tree.view_stack().size(), 1u);
  f.tree.pop_node();
  EXPECT_TRUE(f.tree.view_stack().empty());
}

TEST(DispatchTree, ReuseSubtreeCopiesTheNodesAndMovesTheirListeners) {
  TreeFixture previous;
  const focus::FocusId focused{5, 1};
  const entity::EntityId view{1, 3};
  previous.push();  // 0: root
  previous.push("Editor");  // 1: a
  previous.tree.set_focus_id(focused);
  previous.tree.set_view_id(view);
  previous.push();  // 2: a1
  previous.tree.on_action(xstd::TypeId::of<First>(), ignore_action());
  previous.tree.pop_node();
  previous.tree.pop_node();
  previous.push();  // 3: b
  // Goes to node 3, the active one. Together with the action listener on node 2 it lets the test
  // follow both kinds of listener into the new tree.
  previous.tree.on_key_event([](util::AnyRef, DispatchPhase, window::Window&, app::App&) {});
  previous.tree.pop_node();
  previous.tree.pop_node();

  TreeFixture next;
  // Takes index 0, so the copies land at the same numbers they had in the old tree.
  next.push();  // the new root
  // The range is half open: {1, 4} means nodes 1, 2 and 3. They are hung below the node that is
  // active in the new tree, here its root.
  const ReusedSubtree reused = next.tree.reuse_subtree({1, 4}, previous.tree, focused);
  EXPECT_EQ(reused.source, (NodeRange{1, 4}));
  EXPECT_EQ(reused.copied, (NodeRange{1, 4}));
  EXPECT_TRUE(reused.contains_focus);
  // Parent links are carried over inside the range, so a1 is still below the copied a. Nodes whose
  // old parent lies outside it, such as b, get the new root.
  EXPECT_THAT(indices(next.tree.dispatch_path(2)), ElementsAre(0u, 1u, 2u));
  EXPECT_THAT(indices(next.tree.dispatch_path(3)), ElementsAre(0u, 3u));
  EXPECT_EQ(next.tree.focusable_node(focused), 1u);
  EXPECT_EQ(next.tree.view_node(view), 1u);
  EXPECT_EQ(next.tree.node(1)->key_context, KeyContext::parse("Editor").value());
  EXPECT_THAT(std::vector<NodeIndex>(next.tree.node_stack().begin(), next.tree.node_stack().end()), ElementsAre(0u))
      << "the copy leaves the active node as it found it";

  EXPECT_EQ(next.tree.node(2)->action_listeners.size(), 1u);
  EXPECT_EQ(next.tree.node(3)->key_listeners.size(), 1u);
  EXPECT_TRUE(previous.tree.node(2)->action_listeners.empty()) << "listeners move, they are not shared";
  EXPECT_TRUE(previous.tree.node(3)->key_listeners.empty());

  // The range {3, 4} holds just b, and the focus id sits on node 1, so the focus is not in this
  // copy.
  EXPECT_FALSE(next.tree.reuse_subtree({3, 4}, previous.tree, focused).contains_focus);
}

TEST(DispatchTree, TruncateForgetsTheFocusAndViewsOfRemovedNodes) {
  TreeFixture f;
  const focus::FocusId kept{1, 1}, dropped{2, 1};
  const entity::EntityId view{1, 9};
  f.push();
  f.tree.set_focus_id(kept);
  f.push();
  f.tree.set_focus_id(dropped);
  f.tree.set_view_id(view);
  // Keeps one node, the root. The lookups by focus id and by view must lose their entries for node
  // 1, or they would return an index past the end.
  f.tree.truncate(1);
  EXPECT_EQ(f.tree.size(), 1u);
  EXPECT_EQ(f.tree.focusable_node(kept), 0u);
  EXPECT_EQ(f.tree.focusable_node(dropped), std::nullopt);
  EXPECT_EQ(f.tree.view_node(view), std::nullopt);
}

TEST(DispatchTreeDeathTest, BuildingWithoutAnActiveNodeStops) {
  TreeFixture f;
  // EXPECT_DEATH runs its statement in a child process, so the fixture here is untouched and the
  // next check starts from the same empty tree.
  EXPECT_DEATH(f.tree.pop_node(), "the dispatch tree has no active node");
  EXPECT_DEATH(f.tree.set_key_context(KeyContext()), "the dispatch tree has no active node");
  EXPECT_DEATH(f.tree.on_action(xstd::TypeId::of<First>(), ignore_action()), "the dispatch tree has no active node");
}

//-----------------------------------------------------------------------------
// Keystroke resolution
//-----------------------------------------------------------------------------

TEST(DispatchTree, BindingsForInputUseTheContextsOfThePath) {
  struct Case {
    const char* name;
    std::vector<KeyBinding> bindings;
    std::string at_editor;  // focused in the editor
    std::string at_root;    // focused at the workspace root
  };
  std::vector<Case> cases;
  // At the editor both contexts are on the path and the deeper one is listed first. At the root
  // the Editor binding does not apply, which leaves Second.
  cases.push_back({"the deeper context wins",
                   {KeyBinding("a", First{}, "Editor"), KeyBinding("a", Second{}, "Workspace")},
                   "[First Second]",
                   "[Second]"});
  cases.push_back({"at equal depth the later binding wins",
                   {KeyBinding("a", First{}, "Editor"), KeyBinding("a", Second{}, "Editor")},
                   "[Second First]",
                   "[]"});
  // At the editor NoAction sits in the deeper context, outranks First and removes it, and is not
  // listed itself. At the root the Editor context is not on the path, so First is found.
  cases.push_back({"NoAction removes the bindings below it",
                   {KeyBinding("a", First{}, "Workspace"), KeyBinding("a", action::NoAction{}, "Editor")},
                   "[]",
                   "[First]"});
  // Not const, because the bindings are moved out of the case into the keymap.
  for (Case& c : cases) {
    TreeFixture f;
    f.bind(std::move(c.bindings));
    const NodeIndex root = f.push("Workspace");
    const NodeIndex editor = f.push("Editor");
    const PendingKeystrokes typed = keys({"a"});
    EXPECT_EQ(text_of(f.tree.bindings_for_input(typed, f.tree.dispatch_path(editor)).bindings), c.at_editor)
        << c.name;
    // The contexts are collected from the path that is passed in, in order from the root down.
    EXPECT_THAT(context_names(f.tree.context_stack_for(f.tree.dispatch_path(editor))),
                ElementsAre("Workspace", "Editor"));
    EXPECT_EQ(text_of(f.tree.bindings_for_input(typed, f.tree.dispatch_path(root)).bindings), c.at_root)
        << c.name;
  }
}

TEST(DispatchTree, DispatchKeySequences) {
  struct Case {
    const char* name;
    std::vector<KeyBinding> bindings;
    std::vector<std::string_view> typed;
    std::vector<std::string> results;  // one per keystroke
  };
  std::vector<Case> cases;
  // The longer binding was pushed later and so takes precedence, which makes ctrl-k wait for a
  // second keystroke rather than run First.
  cases.push_back({"a two-keystroke binding pushed after a one-keystroke prefix",
                   {KeyBinding("ctrl-k", First{}), KeyBinding("ctrl-k ctrl-c", Second{})},
                   {"ctrl-k", "ctrl-c"},
                   {"pending [ctrl-k]", "bindings [Second]"}});
  // The same two bindings in the other order: ctrl-k now outranks the longer one, so nothing is
  // left pending and Second cannot be reached this way.
  cases.push_back({"a prefix pushed after the longer binding wins at once",
                   {KeyBinding("ctrl-k ctrl-c", Second{}), KeyBinding("ctrl-k", First{})},
                   {"ctrl-k"},
                   {"bindings [First]"}});
  cases.push_back({"an unbound keystroke after a prefix replays the prefix without bindings",
                   {KeyBinding("ctrl-k ctrl-c", Second{})},
                   {"ctrl-k", "x"},
                   {"pending [ctrl-k]", "replay ctrl-k []"}});
  // With [a b] pending, x fits no binding. The longest bound prefix of the pending keystrokes is
  // "a", so a is replayed with First, and the remaining b is replayed with nothing.
  cases.push_back({"each abandoned keystroke is replayed with the bindings of its longest bound prefix",
                   {KeyBinding("a", First{}), KeyBinding("a b c", Second{})},
                   {"a", "b", "x"},
                   {"pending [a]", "pending [a b]", "replay a [First]; replay b []"}});
  cases.push_back({"a keystroke that ends a sequence early can complete its own binding",
                   {KeyBinding("a b", First{}), KeyBinding("c", Second{})},
                   {"a", "c"},
                   {"pending [a]", "replay a []; bindings [Second]"}});
  // The second a does not continue "a b", so the first is replayed and the second is tried afresh.
  // It is a prefix itself and becomes pending, and b then completes First.
  cases.push_back({"a keystroke after an abandoned prefix may start a sequence of its own",
                   {KeyBinding("a b", First{})},
                   {"a", "a", "b"},
                   {"pending [a]", "replay a []; pending [a]", "bindings [First]"}});

  for (Case& c : cases) {
    TreeFixture f;
    f.bind(std::move(c.bindings));
    // One node without a key context is enough, since these bindings name no context.
    const DispatchPath path = f.tree.dispatch_path(f.push());
    PendingKeystrokes pending;
    std::vector<std::string> results;
    for (const std::string_view typed : c.typed) {
      // The pending keystrokes go in by move and the next ones come back in the result. The tree
      // is not relied on to remember them between calls.
      KeyDispatchResult result = f.tree.dispatch_key(key(typed), std::move(pending), path);
      results.push_back(text_of(result));
      // Has to come after text_of, which still reads the pending keystrokes from the result.
      pending = std::move(result.pending);
    }
    EXPECT_THAT(results, ::testing::ElementsAreArray(c.results)) << c.name;
  }
}

// Flushing takes no new keystroke: it gives up waiting and turns what is pending into replays.
TEST(DispatchTree, FlushDispatchReplaysEveryPendingKeystroke) {
  struct Case {
    const char* name;
    std::vector<KeyBinding> bindings;
    std::vector<std::string_view> pending;
    std::string replays;
  };
  std::vector<Case> cases;
  cases.push_back({"a bound prefix, then the rest without bindings",
                   {KeyBinding("a", First{}), KeyBinding("a b c", Second{})},
                   {"a", "b"},
                   "replay a [First]; replay b []"});
  // Here "a b" is the longest bound prefix of a, b, c. It becomes one replay that carries b, its
  // last keystroke, with Second, so a gets no replay of its own. The leftover c is handled next
  // and has no binding.
  cases.push_back({"the longest bound prefix becomes one replay of its last keystroke",
                   {KeyBinding("a", First{}), KeyBinding("a b", Second{}), KeyBinding("a b c d", Second{})},
                   {"a", "b", "c"},
                   "replay b [Second]; replay c []"});
  cases.push_back({"nothing bound: one replay per keystroke",
                   {KeyBinding("a b c", Second{})},
                   {"a", "b"},
                   "replay a []; replay b []"});
  for (Case& c : cases) {
    TreeFixture f;
    f.bind(std::move(c.bindings));
    const DispatchPath path = f.tree.dispatch_path(f.push());
    EXPECT_EQ(text_of(f.tree.flush_dispatch(keys(c.pending), path)), c.replays) << c.name;
  }
}

}  // namespace
}  // namespace zuda::dispatch
