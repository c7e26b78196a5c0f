#pragma once

// One node of a frame's dispatch tree: what one drawn element gave keyboard,
// action and focus dispatch. Nodes are named by their index in the tree.
//
// Listeners are shared: the window takes a copy of a node's list before it
// calls them, so a listener that changes the window (a redraw, a focus move)
// never pulls the list from under the walk.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "xstd/type_id.h"
#include "zuda/dispatch/listener.h"
#include "zuda/entity/entity_id.h"
#include "zuda/focus/focus_id.h"
#include "zuda/keymap/key_context.h"

namespace zuda::dispatch {

// The index of a node in its tree; 0 is the first node of a frame, the root.
using NodeIndex = std::size_t;

// An action listener with the type of action it handles.
struct DispatchActionListener {
  xstd::TypeId action_type;
  std::shared_ptr<ActionListener> listener;
};

struct DispatchNode {
  std::optional<NodeIndex> parent;  // none for a root
  std::vector<std::shared_ptr<KeyListener>> key_listeners;
  std::vector<DispatchActionListener> action_listeners;
  std::vector<std::shared_ptr<ModifiersChangedListener>> modifiers_changed_listeners;
  std::optional<keymap::KeyContext> key_context;
  std::optional<focus::FocusId> focus_id;
  std::optional<entity::EntityId> view_id;
};

}  // namespace zuda::dispatch
