#pragma once

// Frame: what one draw of a window records for the input and focus questions
// asked until the next draw. A window keeps two: the rendered frame (the
// last completed draw), which dispatch, focus queries and tab navigation
// read, and the next frame, which a draw clears, fills and then swaps in.

#include <memory>
#include <optional>

#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/focus/focus_id.h"
#include "zuda/focus/tab_stop_map.h"

namespace zuda::window {

struct Frame {
  explicit Frame(std::shared_ptr<dispatch::DispatchTree::KeymapCell> keymap) : dispatch_tree(std::move(keymap)) {}

  void clear() {
    dispatch_tree.clear();
    tab_stops.clear();
    focus.reset();
  }

  dispatch::DispatchTree dispatch_tree;
  focus::TabStopMap tab_stops;
  // The window's focused id, once an element of this frame bound its handle.
  std::optional<focus::FocusId> focus;
};

}  // namespace zuda::window
