/*
 * Builds a tree of nodes that carry listeners, key contexts, focus ids and view ids, then answers
 * queries about it and resolves keystrokes against the keymap. While building, push_node and
 * pop_node bracket each node, and the setters and listener calls in between apply to the node on
 * top of node_stack_. Nodes refer to their parents by index, so queries start at a node and climb
 * to the root. Key resolution turns such a path into a stack of contexts, looks the typed sequence
 * up in the shared keymap, and returns bindings, a pending sequence or keystrokes to replay.
 */
#include "zuda/dispatch/dispatch_tree.h"

#include <algorithm>
#include <utility>

#include "xlog/fatal.h"
// The listeners' signatures name them; making a listener needs them complete.
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/window/window.h"

namespace zuda::dispatch {
namespace {

// The keystrokes of `keystrokes` from `from` on.
PendingKeystrokes tail(PendingKeystrokes& keystrokes, std::size_t from) {
  // The keystrokes are moved out, so the caller's list must not be read from this position on
  // afterwards.
  PendingKeystrokes rest;
  for (std::size_t i = from; i < keystrokes.size(); ++i) rest.push_back(std::move(keystrokes[i]));
  return rest;
}

}  // namespace

DispatchTree::DispatchTree(std::shared_ptr<KeymapCell> keymap) : keymap_(std::move(keymap)) {}

DispatchTree::DispatchTree(DispatchTree&&) noexcept = default;
DispatchTree& DispatchTree::operator=(DispatchTree&&) noexcept = default;
DispatchTree::~DispatchTree() = default;

//-----------------------------------------------------------------------------
// Building
//-----------------------------------------------------------------------------

void DispatchTree::clear() {
  node_stack_.clear();
  context_stack_.clear();
  view_stack_.clear();
  nodes_.clear();
  held_root_action_listeners_.clear();
  nodes_by_focus_.clear();
  nodes_by_view_.clear();
}

// The parent is read before the new index goes on node_stack_, otherwise the node would become its
// own parent. The first node of a tree also takes over the root listeners that on_root_action held
// back while there was no node to put them on.
NodeIndex DispatchTree::push_node() {
  const NodeIndex index = nodes_.size();
  DispatchNode& node = nodes_.emplace_back();
  node.parent = active_node();
  if (index == 0) node.action_listeners = std::exchange(held_root_action_listeners_, {});
  node_stack_.push_back(index);
  return index;
}

// The node's own fields tell which stacks it pushed to, so they must be read before node_stack_
// shrinks. This relies on a node pushing at most one context and one view.
void DispatchTree::pop_node() {
  const DispatchNode& node = active();
  if (node.key_context) context_stack_.pop_back();
  if (node.view_id) view_stack_.pop_back();
  node_stack_.pop_back();
}

// Makes an existing node active again by popping down to its parent and then pushing the node.
// With nodes 0, 1 and 3 on the stack and a target 4 whose parent is 1, node 3 is popped and 4 is
// pushed, leaving 0, 1, 4. A target without a parent empties the stack first.
void DispatchTree::set_active_node(NodeIndex index) {
  const DispatchNode& target = nodes_[index];
  if (target.parent) {
    while (!node_stack_.empty() && node_stack_.back() != *target.parent) pop_node();
    if (node_stack_.empty()) {
      // The parent is not on the stack (the node was copied from a reused
      // view): rebuild the stacks from the node's own ancestry.
      context_stack_.clear();
      view_stack_.clear();
      for (std::optional<NodeIndex> at = index; at; at = nodes_[*at].parent) {
        const DispatchNode& node = nodes_[*at];
        if (node.key_context) context_stack_.push_back(*node.key_context);
        if (node.view_id) view_stack_.push_back(*node.view_id);
        node_stack_.push_back(*at);
      }
      // The climb collected everything from the node up to the root, while the stacks are kept
      // root first. The target itself is already included, hence the return before the pushes
      // below.
      std::ranges::reverse(context_stack_);
      std::ranges::reverse(view_stack_);
      std::ranges::reverse(node_stack_);
      return;
    }
  } else {
    while (!node_stack_.empty()) pop_node();
  }
  node_stack_.push_back(index);
  if (target.view_id) view_stack_.push_back(*target.view_id);
  if (target.key_context) context_stack_.push_back(*target.key_context);
}

// Call at most once per node: a second call would push another context while pop_node removes one.
void DispatchTree::set_key_context(keymap::KeyContext context) {
  active().key_context = context;
  context_stack_.push_back(std::move(context));
}

void DispatchTree::set_focus_id(focus::FocusId id) {
  active().focus_id = id;
  // If several nodes set the same focus id, lookups find the latest one.
  nodes_by_focus_.insert_or_assign(id, node_stack_.back());
}

void DispatchTree::set_view_id(entity::EntityId view) {
  DispatchNode& node = active();
  // A node inside the same view adds nothing, so nodes_by_view_ keeps pointing at the outer node.
  // Its view_id stays empty, which also tells pop_node to leave view_stack_ alone.
  if (!view_stack_.empty() && view_stack_.back() == view) return;
  node.view_id = view;
  nodes_by_view_.insert_or_assign(view, node_stack_.back());
  view_stack_.push_back(view);
}

void DispatchTree::on_key_event(KeyListener listener) {
  active().key_listeners.push_back(std::make_shared<KeyListener>(std::move(listener)));
}

void DispatchTree::on_action(xstd::TypeId action_type, ActionListener listener) {
  active().action_listeners.push_back(
      DispatchActionListener{action_type, std::make_shared<ActionListener>(std::move(listener))});
}

void DispatchTree::on_root_action(xstd::TypeId action_type, ActionListener listener) {
  DispatchActionListener entry{action_type, std::make_shared<ActionListener>(std::move(listener))};
  if (nodes_.empty()) {
    held_root_action_listeners_.push_back(std::move(entry));
  } else {
    nodes_.front().action_listeners.push_back(std::move(entry));
  }
}

void DispatchTree::on_modifiers_change(ModifiersChangedListener listener) {
  active().modifiers_changed_listeners.push_back(std::make_shared<ModifiersChangedListener>(std::move(listener)));
}

ReusedSubtree DispatchTree::reuse_subtree(NodeRange range, DispatchTree& source,
                                          std::optional<focus::FocusId> focus) {
  std::vector<NodeIndex> open;
  const ReusedSubtree reused = reuse_nodes(range, source, focus, open);
  // The copying loop closes a node when a later one lies outside it, so the last node and its open
  // ancestors are still on the stack and are closed here.
  for (std::size_t count = open.size(); count > 0; --count) pop_node();
  return reused;
}

// Copies nodes in index order, relying on parents coming before their children. The open list
// holds source indices, while node_stack_ holds the matching indices in this tree. For source
// nodes 4, 5 and 6, where 5 and 6 are children of 4, reaching 6 closes 5 and keeps 4 open. The
// first copy becomes a child of whatever node was active here.
ReusedSubtree DispatchTree::reuse_nodes(NodeRange range, DispatchTree& source, std::optional<focus::FocusId> focus,
                                        std::vector<NodeIndex>& open) {
  const NodeIndex start = nodes_.size();
  bool contains_focus = false;
  for (NodeIndex index = range.start; index < range.end; ++index) {
    DispatchNode& from = source.nodes_[index];
    while (!open.empty() && from.parent != open.back()) {
      open.pop_back();
      pop_node();
    }
    open.push_back(index);
    push_node();
    if (from.key_context) set_key_context(*from.key_context);
    if (from.focus_id) {
      set_focus_id(*from.focus_id);
      contains_focus = contains_focus || from.focus_id == focus;
    }
    if (from.view_id) set_view_id(*from.view_id);
    DispatchNode& copy = active();
    // Listeners are moved, not copied, so the source nodes have none left afterwards.
    copy.key_listeners = std::exchange(from.key_listeners, {});
    copy.action_listeners = std::exchange(from.action_listeners, {});
    copy.modifiers_changed_listeners = std::exchange(from.modifiers_changed_listeners, {});
  }
  return ReusedSubtree{range, NodeRange{start, start + range.size()}, contains_focus};
}

// Drops the nodes from this index on, together with their lookup entries, whose ids must be read
// before the nodes are erased. The stacks are not adjusted, so no dropped node may still be open.
void DispatchTree::truncate(std::size_t count) {
  for (NodeIndex index = count; index < nodes_.size(); ++index) {
    const DispatchNode& node = nodes_[index];
    if (node.focus_id) nodes_by_focus_.erase(*node.focus_id);
    if (node.view_id) nodes_by_view_.erase(*node.view_id);
  }
  if (count < nodes_.size()) nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(count), nodes_.end());
}

DispatchNode& DispatchTree::active() {
  if (node_stack_.empty()) xlog::fatal("the dispatch tree has no active node");
  return nodes_[node_stack_.back()];
}

//-----------------------------------------------------------------------------
// Inspection and queries
//-----------------------------------------------------------------------------

std::optional<NodeIndex> DispatchTree::active_node() const {
  if (node_stack_.empty()) return std::nullopt;
  return node_stack_.back();
}

std::optional<NodeIndex> DispatchTree::focusable_node(focus::FocusId id) const {
  const auto found = nodes_by_focus_.find(id);
  if (found == nodes_by_focus_.end()) return std::nullopt;
  return found->second;
}

std::optional<NodeIndex> DispatchTree::view_node(entity::EntityId view) const {
  const auto found = nodes_by_view_.find(view);
  if (found == nodes_by_view_.end()) return std::nullopt;
  return found->second;
}

DispatchPath DispatchTree::dispatch_path(NodeIndex target) const {
  DispatchPath path;
  for (std::optional<NodeIndex> at = target; at;) {
    // The target enters the path before it is looked up, so the path has at least one entry even
    // when node() finds nothing.
    path.push_back(*at);
    const DispatchNode* on_path = node(*at);
    at = on_path != nullptr ? on_path->parent : std::nullopt;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

FocusPath DispatchTree::focus_path(focus::FocusId focused) const {
  FocusPath path;
  for (std::optional<NodeIndex> at = focusable_node(focused); at; at = nodes_[*at].parent) {
    if (const auto& id = nodes_[*at].focus_id) path.push_back(*id);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

bool DispatchTree::focus_contains(focus::FocusId parent, focus::FocusId child) const {
  // An id contains itself even when no node in the tree has it. Two different ids must both be
  // present, and the climb then starts at the child.
  if (parent == child) return true;
  const std::optional<NodeIndex> parent_node = focusable_node(parent);
  const std::optional<NodeIndex> child_node = focusable_node(child);
  if (!parent_node || !child_node) return false;
  for (std::optional<NodeIndex> at = child_node; at; at = nodes_[*at].parent) {
    if (at == parent_node) return true;
  }
  return false;
}

bool DispatchTree::is_action_available(const action::Action& action, NodeIndex target) const {
  const xstd::TypeId type = action.type_id();
  const DispatchPath path = dispatch_path(target);
  return std::any_of(path.begin(), path.end(), [&](NodeIndex index) {
    const DispatchNode* on_path = node(index);
    return on_path != nullptr && std::ranges::any_of(on_path->action_listeners, [&](const auto& listener) {
             return listener.action_type == type;
           });
  });
}

std::vector<keymap::KeyContext> DispatchTree::context_stack_for(const DispatchPath& path) const {
  std::vector<keymap::KeyContext> contexts;
  for (const NodeIndex index : path) {
    if (const DispatchNode* on_path = node(index); on_path != nullptr && on_path->key_context) {
      contexts.push_back(*on_path->key_context);
    }
  }
  return contexts;
}

//-----------------------------------------------------------------------------
// Keystroke resolution
//-----------------------------------------------------------------------------

keymap::BindingsForInput DispatchTree::bindings_for_input(std::span<const keyboard::Keystroke> input,
                                                          const DispatchPath& path) const {
  return bindings_for_input(input, context_stack_for(path));
}

keymap::BindingsForInput DispatchTree::bindings_for_input(std::span<const keyboard::Keystroke> input,
                                                          std::span<const keymap::KeyContext> context_stack) const {
  return keymap_->borrow()->bindings_for_input(input, context_stack);
}

KeyDispatchResult DispatchTree::dispatch_key(keyboard::Keystroke keystroke, PendingKeystrokes pending,
                                             const DispatchPath& path) const {
  return dispatch_key(std::move(keystroke), std::move(pending), context_stack_for(path));
}

// Resolves one new keystroke after those already pending. Suppose a and b are pending, c arrives,
// and the three together match nothing. If "a b" is bound, b is replayed with those bindings and c
// is resolved alone. If just "a" is bound, a is replayed and c is resolved with b still pending
// before it.
KeyDispatchResult DispatchTree::dispatch_key(keyboard::Keystroke keystroke, PendingKeystrokes pending,
                                             std::span<const keymap::KeyContext> context_stack) const {
  PendingKeystrokes input = std::move(pending);
  input.push_back(keystroke);
  keymap::BindingsForInput found = bindings_for_input(input, context_stack);

  // A longer binding may still match: wait, even if shorter ones matched fully.
  KeyDispatchResult result;
  if (found.pending) {
    result.pending = std::move(input);
    return result;
  }
  // A single keystroke without a binding returns here with an empty result, since nothing came
  // before it to replay. This is also what ends the recursion.
  if (!found.bindings.empty() || input.size() == 1) {
    result.bindings = std::move(found.bindings);
    return result;
  }

  // The earlier keystrokes led nowhere: replay them and resolve the new one
  // after them.
  input.pop_back();
  ReplayPrefix split = replay_prefix(std::move(input), context_stack);
  // The rest is at least one keystroke shorter than what was pending, so each recursive call works
  // on less input.
  KeyDispatchResult after = dispatch_key(std::move(keystroke), std::move(split.rest), context_stack);
  Replays replays;
  // This replay covers older keystrokes than those found by the recursive call, so it goes first
  // to keep typing order.
  replays.push_back(std::move(split.replay));
  for (Replay& later : after.to_replay) replays.push_back(std::move(later));
  after.to_replay = std::move(replays);
  return after;
}

// Tries the longest prefix first and needs at least one keystroke. On a match, the replay carries
// the prefix's last keystroke with the bindings found, and the earlier ones are consumed with it.
// Without a match, the first keystroke is replayed with no bindings.
ReplayPrefix DispatchTree::replay_prefix(PendingKeystrokes keystrokes,
                                         std::span<const keymap::KeyContext> context_stack) const {
  for (std::size_t length = keystrokes.size(); length > 0; --length) {
    const std::span<const keyboard::Keystroke> prefix(keystrokes.data(), length);
    std::vector<keymap::KeyBinding> bindings = bindings_for_input(prefix, context_stack).bindings;
    if (!bindings.empty()) {
      Replay replay{std::move(keystrokes[length - 1]), std::move(bindings)};
      return ReplayPrefix{std::move(replay), tail(keystrokes, length)};
    }
  }
  Replay replay{std::move(keystrokes[0]), {}};
  return ReplayPrefix{std::move(replay), tail(keystrokes, 1)};
}

Replays DispatchTree::flush_dispatch(PendingKeystrokes keystrokes, const DispatchPath& path) const {
  const std::vector<keymap::KeyContext> context_stack = context_stack_for(path);
  Replays replays;
  // Each round removes at least one keystroke, so the loop ends. For g, x, y with just "g x"
  // bound, it yields x with its bindings, then y with none.
  while (!keystrokes.empty()) {
    ReplayPrefix split = replay_prefix(std::move(keystrokes), context_stack);
    replays.push_back(std::move(split.replay));
    keystrokes = std::move(split.rest);
  }
  return replays;
}

}  // namespace zuda::dispatch
