#pragma once

// TextInputElement: the leaf that draws a text input's text and keeps its
// geometry in step with it. It carries only the TextInput entity; all it
// knows lives in the shared state. One is made per frame, as the last child
// of the focusable box the field or area renders (which clips it).
//
// Layout: the parent's full width; one line high for a single-line input;
// a multi-line input grows into its parent and is never shorter than its
// row count (compute_row_count) times the line height.
//
// Prepaint, with the element's bounds B:
//   1. wrap_width = B's width for a multi-line input, else none; the line
//      boxes are laid out unless still fresh; when that changes the row
//      count, the input (and the entity given to notify_on_rows, which
//      what sizes itself by the rows reads) is notified at the next frame,
//      so that frame lays out and renders again from the new count (an edit
//      lays its text out at once, so only a text set whole or a new width
//      gets here);
//   2. view_size = (B's width − 1.5 px, rows × line height), content_size
//      = (the same width, line_count × line height): a caret kept on the
//      right edge is painted wholly inside the element;
//   3. the caret is placed from the line boxes and the scroll offset follows
//      it (text_input_viewport.h);
//   4. visible_range = the segments inside the view's height.
//
// Paint, at P = B's origin + the scroll offset:
//   1. the input registers as the window's input handler (kept only while
//      its focus handle is focused);
//   2. the selection, below the text; then each line box's visible
//      segments (a failure is logged and the next box painted); then the
//      caret, told whether the input holds the focus;
//   3. bounds = B, the line boxes stale, the input notified;
//   4. a mouse-move listener extends a pending drag selection while the
//      left button is held, wherever the pointer is.

#include <optional>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "headless/text_input/text_input.h"
#include "zuda/Forward.h"
#include "zuda/element/element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"

namespace headless::text_input {

class TextInputElement {
 public:
  using RequestLayoutState = zuda::element::NoState;
  using PrepaintState = zuda::element::NoState;

  explicit TextInputElement(zuda::entity::Entity<TextInput> text_input) : text_input_(std::move(text_input)) {}
  // `reader` is notified with the input when the row count changes.
  TextInputElement notify_on_rows(zuda::entity::EntityId reader) && {
    rows_reader_ = reader;
    return std::move(*this);
  }

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }
  zuda::element::LayoutRequest<zuda::element::NoState> request_layout(const zuda::element::UniqueElementId* id,
                                                                      zuda::window::Window& window,
                                                                      zuda::app::App& app);
  zuda::element::NoState prepaint(const zuda::element::UniqueElementId* id,
                                  const geometry::Bounds<geometry::Pixels>& bounds, zuda::element::NoState& layout,
                                  zuda::window::Window& window, zuda::app::App& app);
  void paint(const zuda::element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             zuda::element::NoState& layout, zuda::element::NoState& prepainted, zuda::window::Window& window,
             zuda::app::App& app);

 private:
  zuda::entity::Entity<TextInput> text_input_;
  std::optional<zuda::entity::EntityId> rows_reader_;
};

}  // namespace headless::text_input
