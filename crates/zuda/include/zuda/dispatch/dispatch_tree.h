#pragma once

// DispatchTree: the record, kept with each window frame, of what keyboard,
// action and focus dispatch need from the elements drawn in that frame. One
// node per element, linked to its parent, carrying the element's key
// context, focus id and view, and the key, action and modifier listeners it
// registered.
//
// Building: while the frame is prepainted each element pushes a node before
// its own prepaint and pops it after, so the tree mirrors the element tree;
// contexts, focus ids and views are declared while the node is active. Before
// an element paints, set_active_node makes its node active again, so that
// listeners added during paint hang on it. A view whose previous frame is
// reused has its nodes copied from the previous frame's tree (reuse_subtree,
// which moves their listeners); a rolled-back layout truncates the tree.
//
// Queries: the window asks for the path from the root to the focused node,
// the contexts along it, whether a focus id lies inside another, whether an
// action has a listener on a path, and what typed keystrokes resolve to.
// The tree never calls a listener: the window walks the paths it returns and
// runs the capture and bubble phases itself. Pending keystrokes are not kept
// here either; the window holds them between key events and hands them to
// dispatch_key with each new keystroke.
//
// Ownership: each window frame owns one tree. The tree shares the
// application's keymap and borrows it for reading during each query, so a
// keymap change while a query runs stops the program. Main thread only.
//
// Index:
//   - Paths, replays and results
//   - DispatchTree: building / queries / keystroke resolution

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "xstd/type_id.h"
#include "zuda/action/action.h"
#include "zuda/dispatch/dispatch_node.h"
#include "zuda/entity/entity_id.h"
#include "zuda/focus/focus_id.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/keymap/key_context.h"
#include "zuda/keymap/keymap.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/util/small_vec.h"

namespace zuda::dispatch {

//-----------------------------------------------------------------------------
// Paths, replays and results
//-----------------------------------------------------------------------------

// Node indices from the root down to a node.
using DispatchPath = util::SmallVec<NodeIndex, 32>;
// The focus ids on the path from the root to a focused node, root first.
using FocusPath = util::SmallVec<focus::FocusId, 8>;
// Keystrokes of an unfinished multi-keystroke binding, oldest first.
using PendingKeystrokes = util::SmallVec<keyboard::Keystroke, 1>;

// One keystroke to handle again: through `bindings` when there are any,
// else as a plain key-down event.
struct Replay {
  keyboard::Keystroke keystroke;
  std::vector<keymap::KeyBinding> bindings;
};

using Replays = util::SmallVec<Replay, 1>;

// What a new keystroke resolved to.
struct KeyDispatchResult {
  PendingKeystrokes pending;                 // keep waiting on these; empty when nothing is pending
  std::vector<keymap::KeyBinding> bindings;  // completed by the keystroke, highest precedence first
  Replays to_replay;                         // handle these first, in order
};

// The first keystrokes of a pending sequence split off as one replay.
struct ReplayPrefix {
  Replay replay;
  PendingKeystrokes rest;
};

// A half-open range of node indices.
struct NodeRange {
  NodeIndex start = 0;
  NodeIndex end = 0;

  std::size_t size() const { return end - start; }
  friend bool operator==(const NodeRange&, const NodeRange&) = default;
};

struct ReusedSubtree {
  NodeRange source;        // in the previous frame's tree
  NodeRange copied;        // in this tree
  bool contains_focus = false;  // the focus id given to reuse_subtree is among the copied nodes
};

//-----------------------------------------------------------------------------
// DispatchTree
//-----------------------------------------------------------------------------

class DispatchTree {
 public:
  using KeymapCell = util::BorrowCell<keymap::Keymap>;

  explicit DispatchTree(std::shared_ptr<KeymapCell> keymap);
  // Out of line: the listeners' signatures name the window, which only the
  // source file sees complete.
  DispatchTree(DispatchTree&&) noexcept;
  DispatchTree& operator=(DispatchTree&&) noexcept;
  ~DispatchTree();

  // ---- Building (the window and the element phases) ----------------------
  // Everything that acts on the active node stops the program when no node
  // is active.

  // Empties the stacks, the nodes and the maps; the keymap stays.
  void clear();
  // Appends a node under the active one (a root when none is active) and
  // makes it active.
  NodeIndex push_node();
  void pop_node();
  // Makes a node recorded earlier in this frame active again.
  void set_active_node(NodeIndex node);

  void set_key_context(keymap::KeyContext context);
  void set_focus_id(focus::FocusId id);
  // Nothing when `view` is the innermost view already.
  void set_view_id(entity::EntityId view);

  void on_key_event(KeyListener listener);
  void on_action(xstd::TypeId action_type, ActionListener listener);
  void on_modifiers_change(ModifiersChangedListener listener);
  // Adds an action listener to the root node (node 0), the outermost of the
  // frame and where key input goes while nothing is focused. Needs no active
  // node: a listener added before the root exists (from a view's render) is
  // held until push_node makes it.
  void on_root_action(xstd::TypeId action_type, ActionListener listener);

  // Copies the nodes of `range` of `source` (the previous frame's tree)
  // under the active node, moving their listeners out of `source`.
  ReusedSubtree reuse_subtree(NodeRange range, DispatchTree& source, std::optional<focus::FocusId> focus);
  // The same for a range that need not be a whole subtree (a frame copied
  // around views drawn again in place): `open` holds the source nodes whose
  // copies are still open, innermost last. The copies stay open on return,
  // so what is prepainted next hangs under the last node copied, and a
  // later call with the same `open` goes on from there; the caller pops
  // them in the end.
  ReusedSubtree reuse_nodes(NodeRange range, DispatchTree& source, std::optional<focus::FocusId> focus,
                            std::vector<NodeIndex>& open);
  // Removes every node from `count` on (a rolled-back layout).
  void truncate(std::size_t count);

  // ---- Inspection ---------------------------------------------------------

  std::size_t size() const { return nodes_.size(); }
  // The node, or null when the index is not a node of this frame.
  const DispatchNode* node(NodeIndex index) const { return index < nodes_.size() ? &nodes_[index] : nullptr; }
  std::optional<NodeIndex> active_node() const;
  std::optional<NodeIndex> focusable_node(focus::FocusId id) const;
  std::optional<NodeIndex> view_node(entity::EntityId view) const;
  // The stacks of the node being built, root first.
  std::span<const NodeIndex> node_stack() const { return node_stack_; }
  std::span<const keymap::KeyContext> context_stack() const { return context_stack_; }
  std::span<const entity::EntityId> view_stack() const { return view_stack_; }

  // ---- Queries ------------------------------------------------------------

  // Root first. An index that is not a node gives a path of that index alone.
  DispatchPath dispatch_path(NodeIndex target) const;
  // The focus ids of the focused node and its ancestors that have one, root
  // first; empty when `focused` has no node in this frame.
  FocusPath focus_path(focus::FocusId focused) const;
  // `child` is `parent`, or its node lies beneath `parent`'s node.
  bool focus_contains(focus::FocusId parent, focus::FocusId child) const;
  // Some node on the path to `target` listens for the action's type.
  bool is_action_available(const action::Action& action, NodeIndex target) const;
  // The key contexts of the path's nodes that have one, root first.
  std::vector<keymap::KeyContext> context_stack_for(const DispatchPath& path) const;

  // ---- Keystroke resolution -----------------------------------------------

  // The keymap's answer for `input` under the path's context stack.
  keymap::BindingsForInput bindings_for_input(std::span<const keyboard::Keystroke> input,
                                              const DispatchPath& path) const;
  // Resolves `keystroke` typed after the window's `pending` keystrokes: a
  // longer binding still possible keeps the whole input pending; completed
  // bindings end the sequence; a sequence that led nowhere is split into
  // replays and the keystroke is resolved again after them.
  KeyDispatchResult dispatch_key(keyboard::Keystroke keystroke, PendingKeystrokes pending,
                                 const DispatchPath& path) const;
  // Replays for every keystroke of a pending sequence that timed out.
  Replays flush_dispatch(PendingKeystrokes keystrokes, const DispatchPath& path) const;

 private:
  DispatchNode& active();

  // Keystroke resolution under a context stack built once per query.
  keymap::BindingsForInput bindings_for_input(std::span<const keyboard::Keystroke> input,
                                              std::span<const keymap::KeyContext> context_stack) const;
  KeyDispatchResult dispatch_key(keyboard::Keystroke keystroke, PendingKeystrokes pending,
                                 std::span<const keymap::KeyContext> context_stack) const;
  // Splits off the longest prefix of `keystrokes` (never empty) that
  // completes a binding, as one replay of its last keystroke; without one,
  // the first keystroke alone with no bindings.
  ReplayPrefix replay_prefix(PendingKeystrokes keystrokes, std::span<const keymap::KeyContext> context_stack) const;

  std::vector<NodeIndex> node_stack_;
  std::vector<keymap::KeyContext> context_stack_;
  std::vector<entity::EntityId> view_stack_;
  std::vector<DispatchNode> nodes_;
  // Added by on_root_action before the root node was pushed.
  std::vector<DispatchActionListener> held_root_action_listeners_;
  std::unordered_map<focus::FocusId, NodeIndex> nodes_by_focus_;
  std::unordered_map<entity::EntityId, NodeIndex, entity::EntityIdHash> nodes_by_view_;
  std::shared_ptr<KeymapCell> keymap_;
};

}  // namespace zuda::dispatch
