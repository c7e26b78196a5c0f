/*
 * Draws a subtree by replaying its output from the rendered frame where that still holds, and by
 * building it anew otherwise. Layout compares the state stored under the element's id with the
 * present key, focus and opacity, and stands in a fixed-size leaf when they match. Prepaint then
 * either replays the recorded prepaint range or builds in place, and paint follows whichever
 * choice prepaint made. The record carries over between frames, so each phase must run in order
 * and stamp its own half before the next frame can replay it.
 */
#include "zuda/element/kept.h"

#include <string_view>

#include "geometry/available_space.h"
#include "geometry/move.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/style.h"
#include "zuda/window/output_record.h"
#include "zuda/window/window.h"

namespace zuda::element {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::Size;

constexpr std::string_view kKeptLogTarget = "zuda::element::kept";

// What the subtree was last drawn from and under, besides its output's record.
struct KeptState {
  // Empty until a built subtree has been prepainted.
  std::optional<KeptKey> key;
  Size<Pixels> size;
  std::optional<focus::FocusId> focus;
  float opacity = 1.0f;
};

// Whether the frame draws around it for nothing but its view's own
// notification: a window refreshed as a whole, or a view that renders for a
// new space or because a view around it did, draws it anew.
bool redraws_only_for_its_view(const window::Window& window) {
  return !window.refreshing_whole() && (!window.refreshing() || window.is_view_notified(window.current_view()));
}

// All four edges count as inside: with origin 10 and width 20, both x = 10 and x = 30 are held.
bool holds(const Bounds<Pixels>& bounds, geometry::Point<Pixels> point) {
  return point.x >= bounds.origin.x && point.x <= bounds.origin.x + bounds.size.width && point.y >= bounds.origin.y &&
         point.y <= bounds.origin.y + bounds.size.height;
}

// Runs `f(std::optional<OutputRecord>&)` on the record kept under `id`.
template <typename F>
void with_record(window::Window& window, const UniqueElementId& id, F&& f) {
  // The record is moved out, changed by `f` and moved back, so what `f` leaves is what the next
  // call sees. An id without state starts with an empty record.
  window.with_element_state<window::KeptOutput>(id, [&](std::optional<window::KeptOutput> kept, window::Window&) {
    window::KeptOutput now = kept ? std::move(*kept) : window::KeptOutput{};
    f(now.record);
    return std::pair(NoState{}, std::move(now));
  });
}

// How the record's output replays at `bounds`: unmoved (a zero move) or
// moved, when it lies in the rendered frame and all it holds stays whole
// there; none otherwise.
std::optional<geometry::Move<Pixels>> replay_move(const window::OutputRecord& record, const Bounds<Pixels>& bounds,
                                                  const window::Window& window) {
  // Both halves must come from the rendered frame, since the ranges index into its output. A
  // record that was prepainted but not painted fails on `paint_stamp`.
  if (record.stamp != window.rendered_frame_stamp() || record.paint_stamp != window.rendered_frame_stamp()) {
    return std::nullopt;
  }
  return zuda::window::moved_output(record, bounds, window.content_mask().bounds, window.text_style(), window);
}

bool unmoved(const geometry::Move<Pixels>& move) {
  return move.offset.x.value == 0.0f && move.offset.y.value == 0.0f && move.before == move.after;
}

}  // namespace

// The callback has to run before with_unique_element_id returns, because the optional is
// dereferenced unchecked. All three phases derive the id here and so reach the same state.
UniqueElementId KeptElement::state_id(window::Window& window) const {
  std::optional<UniqueElementId> unique;
  window.with_unique_element_id(id_, [&](const UniqueElementId& id, window::Window&) { unique = id; });
  return std::move(*unique);
}

LayoutRequest<KeptElement::Layout> KeptElement::request_layout(const UniqueElementId*, window::Window& window,
                                                               app::App& app) {
  const UniqueElementId id = state_id(window);
  std::optional<Size<Pixels>> kept_size;
  window.with_element_state<KeptState>(id, [&](std::optional<KeptState> state, window::Window& window) {
    KeptState now = state ? std::move(*state) : KeptState{};
    // Focus and opacity are those stored when the subtree was last built; a change in either means
    // a build even under an equal key.
    if (now.key == key_ && redraws_only_for_its_view(window) && now.focus == window.focused() &&
        now.opacity == window.element_opacity()) {
      kept_size = now.size;
    }
    return std::pair(NoState{}, std::move(now));
  });
  if (kept_size) {
    with_record(window, id, [&](const std::optional<window::OutputRecord>& record) {
      // A matching key is not enough: prepaint_built stores the key even when it drops the record,
      // so the record is checked separately. The pointer inside the old bounds also forces a
      // build.
      if (!record || record->stamp != window.rendered_frame_stamp() ||
          record->paint_stamp != window.rendered_frame_stamp() || holds(record->bounds, window.mouse_position())) {
        kept_size.reset();
      }
    });
  }
  if (kept_size) {
    // Shared between the measure callback, which runs during layout, and the Layout, through which
    // prepaint reads the answer.
    auto asked_another_width = std::make_shared<bool>(false);
    const layout::LayoutId leaf = window.request_measured_layout(
        style::Style{}, [size = *kept_size, asked = asked_another_width](
                            Size<std::optional<Pixels>> known, Size<geometry::AvailableSpace> available,
                            window::Window&, app::App&) {
          const std::optional<Pixels> definite = available.width.definite();
          // With a kept width of 300, a known width of 280 or 320 sets the flag, as does a
          // definite space of 299; a space of 320 does not. The kept size is returned regardless,
          // and prepaint builds again if the flag is set.
          if ((known.width && known.width->value != size.width.value) ||
              (definite && definite->value < size.width.value)) {
            *asked = true;
          }
          return size;
        });
    return {leaf, Layout{std::nullopt, std::move(asked_another_width)}};
  }
  XLOG_DEBUG_T(kKeptLogTarget, "built id={}", id.hash());
  std::optional<AnyElement> built;
  layout::LayoutId layout_id;
  // Remembered in `read_` because prepaint_built needs to know about reads made as early as the
  // build.
  read_ = zuda::window::reads_entities(app, [&] {
    built = build_(app);
    layout_id = built->request_layout(window, app);
  });
  return {layout_id, Layout{std::move(built), nullptr}};
}

KeptElement::Prepainted KeptElement::prepaint(const UniqueElementId*, const Bounds<Pixels>& bounds, Layout& layout,
                                              window::Window& window, app::App& app) {
  const UniqueElementId id = state_id(window);
  // This test comes first because a built layout carries a null `asked_another_width`, which the
  // code below dereferences.
  if (layout.built) {
    prepaint_built(id, bounds, *layout.built, read_, window, app);
    return {};
  }
  std::optional<geometry::Move<Pixels>> replayed;
  if (!*layout.asked_another_width && !holds(bounds, window.mouse_position())) {
    with_record(window, id, [&](std::optional<window::OutputRecord>& record) {
      const std::optional<geometry::Move<Pixels>> move = record ? replay_move(*record, bounds, window) : std::nullopt;
      if (!move) return;
      // Taken before the replay so that the new range spans exactly what the replay appends. The
      // old range is overwritten after it has been used.
      const window::PrepaintMark start = window.prepaint_index();
      if (unmoved(*move)) {
        window.reuse_prepaint(record->prepaint_range);
      } else {
        window.reuse_prepaint(record->prepaint_range, *move);
      }
      // Its paint range is replayed at paint, from what is then the rendered frame.
      record->bounds = bounds;
      record->content_mask = window.content_mask().bounds;
      record->prepaint_range = {start, window.prepaint_index()};
      // `paint_stamp` keeps its old value until paint runs, so a frame that skips painting leaves
      // a record that cannot be replayed later.
      record->stamp = window.frame_stamp();
      replayed = move;
    });
  }
  if (replayed) return {std::nullopt, replayed};

  // Its place, its width or its window changed under it: built again in its
  // place, as tall as it is at that width.
  XLOG_DEBUG_T(kKeptLogTarget, "built id={}", id.hash());
  std::optional<AnyElement> built;
  Size<Pixels> size;
  const bool read = zuda::window::reads_entities(app, [&] {
    built = build_(app);
    // The width is fixed to what the parent gave, while the height is left free to follow the
    // content.
    size = built->layout_as_root({bounds.size.width, geometry::AvailableSpace::max_content()}, window, app);
  });
  const Bounds<Pixels> at{bounds.origin, {bounds.size.width, size.height}};
  window.with_absolute_element_offset(bounds.origin, [&] { prepaint_built(id, at, *built, read, window, app); });
  // Another height than the one its parent laid out: the next frame lays it
  // out anew. A refresh asked for while drawing is dropped, so it is asked
  // for when that frame is requested.
  if (size.height.value != bounds.size.height.value) {
    window.on_next_frame([](window::Window& window, app::App&) { window.refresh(); });
  }
  return {std::move(built), std::nullopt};
}

void KeptElement::paint(const UniqueElementId*, const Bounds<Pixels>&, Layout& layout, Prepainted& prepainted,
                        window::Window& window, app::App& app) {
  const UniqueElementId id = state_id(window);
  // The subtree was built either in request_layout or in prepaint; without one, paint relies on
  // the replay that prepaint settled.
  if (layout.built || prepainted.built) {
    paint_built(id, layout.built ? *layout.built : *prepainted.built, window, app);
    return;
  }
  with_record(window, id, [&](std::optional<window::OutputRecord>& record) {
    if (!record || !prepainted.replay) return;
    const window::PaintMark start = window.paint_index();
    if (!unmoved(*prepainted.replay)) {
      window.reuse_paint(record->paint_range, *prepainted.replay);
    } else {
      window.reuse_paint(record->paint_range);
    }
    record->paint_range = {start, window.paint_index()};
    // Both stamps now name this frame, which makes the record eligible for replay in the next one.
    record->paint_stamp = window.frame_stamp();
  });
}

void KeptElement::prepaint_built(const UniqueElementId& id, const Bounds<Pixels>& bounds, AnyElement& built, bool read,
                                 window::Window& window, app::App& app) {
  const window::PrepaintMark start = window.prepaint_index();
  std::optional<focus::FocusHandle> focused_inside;
  // Reads during prepaint add to those of the build, and paint_built consults the sum through
  // `read_`.
  if (zuda::window::reads_entities(app, [&] { focused_inside = built.prepaint(window, app); })) read = true;
  read_ = read;
  // Output that depends on entities, holds the focus or lies under the pointer is not recorded, so
  // the next frame builds it again.
  const bool recorded = !read && !focused_inside && !holds(bounds, window.mouse_position());
  with_record(window, id, [&](std::optional<window::OutputRecord>& record) {
    // Cleared first so that no record of an earlier frame survives when this output is not
    // recorded. The paint range and stamp stay empty until paint_built fills them.
    record.reset();
    if (recorded) {
      record = window::OutputRecord{bounds,      window.content_mask().bounds, window.text_style(),
                                    {start, window.prepaint_index()}, window.frame_stamp(), {}, {}};
    }
  });
  window.with_element_state<KeptState>(id, [&](std::optional<KeptState>, window::Window& window) {
    return std::pair(NoState{}, KeptState{key_, bounds.size, window.focused(), window.element_opacity()});
  });
}

void KeptElement::paint_built(const UniqueElementId& id, AnyElement& built, window::Window& window, app::App& app) {
  const window::PaintMark start = window.paint_index();
  const bool read = zuda::window::reads_entities(app, [&] { built.paint(window, app); });
  with_record(window, id, [&](std::optional<window::OutputRecord>& record) {
    // A read while painting also discards the record made at prepaint. The stamp check keeps a
    // paint range from being joined to another frame's prepaint range.
    if (read || read_ || !record || record->stamp != window.frame_stamp()) {
      record.reset();
      return;
    }
    record->paint_range = {start, window.paint_index()};
    record->paint_stamp = window.frame_stamp();
  });
}

}  // namespace zuda::element
