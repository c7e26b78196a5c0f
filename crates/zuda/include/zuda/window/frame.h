#pragma once

// Frame: everything one draw of a window records. A window keeps two: the
// rendered frame (the last completed draw), which input dispatch, hit
// testing, focus queries and tab navigation read, and the next frame, which
// a draw fills and then swaps in.
//
// What a frame holds, and who fills it:
//   prepaint  hitboxes (with their elements' ids), window-control hitboxes,
//             tooltip requests, deferred draws, dispatch nodes, the focus,
//             element-state keys used, what the cached views read;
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
//
// Marks: every list is append-only while a frame is built, so its length is
// a position in it. A PrepaintMark holds the positions of the lists prepaint
// fills, a PaintMark those of the lists paint fills, both with the window's
// line-layout index beside them (Window::prepaint_index, paint_index). Two
// marks taken around an element's prepaint (paint) bound what it recorded;
// in the next frame that range can be replayed from what is then the
// rendered frame instead of prepainting (painting) the element again
// (Window::reuse_prepaint, reuse_paint). A range means something only
// against the frame it was taken in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/dispatch/listener.h"
#include "zuda/element/any_element.h"
#include "zuda/element/unique_element_id.h"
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
#include "zuda/windowing/window_control_area.h"

namespace zuda::window {

// Positions in the lists prepaint fills, in the order reuse replays them.
struct PrepaintMark {
  std::size_t hitboxes = 0;
  std::size_t tooltip_requests = 0;
  std::size_t deferred_draws = 0;
  std::size_t dispatch_nodes = 0;
  std::size_t accessed_element_states = 0;
  std::size_t line_layouts = 0;  // the window's line-layout index
  std::size_t cached_view_reads = 0;

  friend bool operator==(const PrepaintMark&, const PrepaintMark&) = default;
};

// Positions in the lists paint fills.
struct PaintMark {
  std::size_t paint_operations = 0;  // of the scene
  std::size_t mouse_listeners = 0;
  std::size_t input_handlers = 0;
  std::size_t cursor_styles = 0;
  std::size_t accessed_element_states = 0;
  std::size_t tab_stop_operations = 0;
  std::size_t window_control_hitboxes = 0;
  std::size_t line_layouts = 0;  // the window's line-layout index

  friend bool operator==(const PaintMark&, const PaintMark&) = default;
};

// What an element recorded between two marks of one frame.
template <typename Mark>
struct MarkRange {
  Mark start{};
  Mark end{};

  friend bool operator==(const MarkRange&, const MarkRange&) = default;
};

using PrepaintRange = MarkRange<PrepaintMark>;
using PaintRange = MarkRange<PaintMark>;

// Where `mark`, taken inside a range whose replay moved its start from
// `from` to `to`, lies after the replay: every list shifts by the same
// count, since a replay copies or moves each record of the range in order.
PrepaintMark rebased(const PrepaintMark& mark, const PrepaintMark& from, const PrepaintMark& to);
PaintMark rebased(const PaintMark& mark, const PaintMark& from, const PaintMark& to);
template <typename Mark>
MarkRange<Mark> rebased(const MarkRange<Mark>& range, const Mark& from, const Mark& to) {
  return {rebased(range.start, from, to), rebased(range.end, from, to)};
}

// Which build of a frame a range was taken in: the number of the draw, and
// how many prepaints the window had undone by then (Window::transact). A
// range can be replayed only while the stamp it was taken under is the
// rendered frame's (Window::rendered_frame_stamp): an undone prepaint may have
// cut the lists it points into.
struct FrameStamp {
  std::uint64_t draw = 0;
  std::uint64_t undone_prepaints = 0;

  friend bool operator==(const FrameStamp&, const FrameStamp&) = default;
};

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
  // What its prepaint and paint recorded, once the draw has run them: a
  // reused view replays a carried-over deferred draw from these.
  PrepaintRange prepaint_range{};
  PaintRange paint_range{};
};

// An entity a cached view read while it drew (Window::record_view_reads).
struct CachedViewRead {
  entity::EntityId view;
  entity::EntityId read;
};

// A cursor asked for while the mouse is over a hitbox, or anywhere in the
// window when there is none.
struct CursorStyleRequest {
  std::optional<hitbox::HitboxId> hitbox_id;
  style::CursorStyle style{};
};

struct WindowControlHitbox {
  windowing::WindowControlArea area{};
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
  // Beside each mouse listener, how far the output of the view that painted
  // it has moved since, by replays that moved it: the listener is handed
  // positions moved back by that much, so that what it captured at paint
  // (its hitbox's bounds, a laid-out text) still describes what lies under
  // the pointer.
  std::vector<geometry::Point<geometry::Pixels>> mouse_listener_moves;
  dispatch::DispatchTree dispatch_tree;
  scene::Scene scene;
  std::vector<hitbox::Hitbox> hitboxes;  // in insertion order
  // Beside each hitbox, the unique id of the element that inserted it (an
  // empty path for one without an id): what tests find an element by.
  std::vector<element::UniqueElementId> hitbox_inserters;
  std::vector<WindowControlHitbox> window_control_hitboxes;
  std::vector<DeferredDraw> deferred_draws;
  // The last one registered when the frame completes goes to the platform window.
  std::vector<std::optional<input::PlatformInputHandler>> input_handlers;
  std::vector<std::optional<tooltip::TooltipRequest>> tooltip_requests;
  std::vector<CursorStyleRequest> cursor_styles;
  focus::TabStopMap tab_stops;
  // What the cached views of this frame read while they drew (or last
  // drew, when they replayed), each its own reads, not those of the cached
  // views inside it: notifying one of the entities makes the view that read
  // it draw again (Window::draw).
  std::vector<CachedViewRead> cached_view_reads;
  // The window's focused id, once an element of this frame bound its handle.
  std::optional<focus::FocusId> focus;
  // Whether the window was active when the frame completed.
  bool window_active = false;
};

}  // namespace zuda::window
