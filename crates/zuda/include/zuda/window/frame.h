#pragma once

// Frame: everything one draw of a window records. A window keeps two: the
// rendered frame (the last completed draw), which input dispatch, hit
// testing, focus queries and tab navigation read, and the next frame, which
// a draw fills and then swaps in.
//
// What a frame holds, and who fills it:
//   prepaint  hitboxes, window-control hitboxes, tooltip requests, deferred
//             draws, dispatch nodes, the focus, element-state keys used;
//   paint     the scene, mouse listeners, input handlers, cursor requests,
//             tab stops, element-state keys used.
//
// Life cycle: both frames are made with the window. A draw fills the next
// frame, finishes it against the rendered one (`finish`: element states
// still in use move over, the scene is sorted), swaps the two, and clears
// the new next frame (`clear`), which keeps every list's capacity for the
// following draw. An element state that no element of a frame used is not
// carried over and goes with the clear after the swap.
//
// Ownership: the frame owns its records; unique element ids, views and the
// state captured by listeners are shared by reference count.

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/dispatch/listener.h"
#include "zuda/element/any_element.h"
#include "zuda/element/window_stacks.h"
#include "zuda/entity/entity_id.h"
#include "zuda/focus/focus_id.h"
#include "zuda/focus/tab_stop_map.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/input/input_handler.h"
#include "zuda/scene/scene.h"
#include "zuda/style/cursor_style.h"
#include "zuda/style/text_style.h"
#include "zuda/tooltip/tooltip.h"
#include "zuda/window/element_state_key.h"
#include "zuda/window/window_control_area.h"

namespace zuda::window {

// An element whose layout, prepaint and paint wait until the whole tree is
// done (an overlay, a popover); lower priorities are drawn first. It is drawn
// under copies of the stacks in force where it was deferred.
struct DeferredDraw {
  element::ElementIdStack element_id_stack;
  std::vector<style::TextStyleRefinement> text_styles;
  // Absent for a deferred draw carried over from a reused view.
  std::optional<element::AnyElement> element;
  entity::EntityId current_view{};
  std::size_t priority = 0;
  // The dispatch node that was active when it was deferred.
  dispatch::NodeIndex parent_node = 0;
  geometry::Point<geometry::Pixels> absolute_offset{};
};

// A cursor asked for while the mouse is over a hitbox, or anywhere in the
// window when there is none.
struct CursorStyleRequest {
  std::optional<hitbox::HitboxId> hitbox_id;
  style::CursorStyle style{};
};

struct WindowControlHitbox {
  WindowControlArea area{};
  hitbox::Hitbox hitbox;
};

struct Frame {
  // Out of line: the listeners' signatures name the window, which only the
  // source file sees complete.
  explicit Frame(dispatch::DispatchTree dispatch_tree);
  Frame(Frame&&) noexcept;
  Frame& operator=(Frame&&) noexcept;
  ~Frame();

  // Empties the frame for the next draw, keeping the lists' capacity; the
  // active flag stays.
  void clear();

  // Ends a draw of this (the next) frame: the element states whose keys this
  // frame used move over from `previous` (the rendered frame), replacing any
  // of this frame's own under the same key, then the scene is finished.
  void finish(Frame& previous);

  // The hitboxes at `position`, last inserted first: each is clipped by its
  // content mask (both edges inside); the walk stops after the first that
  // blocks the mouse, and the first that blocks all but scrolling fixes how
  // many of them count as hovered.
  hitbox::MouseHitTest hit_test(geometry::Point<geometry::Pixels> position) const;

  std::unordered_map<ElementStateKey, ElementStateBox> element_states;
  // Every element-state key used while this frame was built, in order of use.
  std::vector<ElementStateKey> accessed_element_states;
  // An entry is emptied when a reused view moves its listener on.
  std::vector<std::optional<dispatch::MouseListener>> mouse_listeners;
  dispatch::DispatchTree dispatch_tree;
  scene::Scene scene;
  std::vector<hitbox::Hitbox> hitboxes;  // in insertion order
  std::vector<WindowControlHitbox> window_control_hitboxes;
  std::vector<DeferredDraw> deferred_draws;
  // The last one registered when the frame completes goes to the platform window.
  std::vector<std::optional<input::PlatformInputHandler>> input_handlers;
  std::vector<std::optional<tooltip::TooltipRequest>> tooltip_requests;
  std::vector<CursorStyleRequest> cursor_styles;
  focus::TabStopMap tab_stops;
  // The window's focused id, once an element of this frame bound its handle.
  std::optional<focus::FocusId> focus;
  // Whether the window was active when the frame completed.
  bool window_active = false;
};

}  // namespace zuda::window
