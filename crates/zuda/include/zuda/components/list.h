#pragma once

// List: the element of a virtualised list of items of different heights,
// built each frame from a ListState (list_state.h) and an item renderer.
// The list is one layout node sized by its own style; its items are not
// layout children but roots of their own layouts, rendered only near the
// visible window.
//
//   list(thread.messages, [view](std::size_t ix, Window& window, App& app) {
//     return render_message(view, ix, window, app);
//   }).size_full()
//
// Phases:
//   request_layout  the default style refined by the list's, one node
//                   without children (inside the style's text style);
//   prepaint        a hitbox over the bounds; every height dropped when the
//                   width changed; the items laid out and prepainted inside
//                   the list's content mask, as one transaction of the
//                   window, again without autoscroll when an item asked to
//                   be revealed outside the list;
//   paint           the items, inside the content mask, then the wheel
//                   listener: 20 px per line, the events between two frames
//                   adding up from the frame's anchor. Painting outside any
//                   view stops the program.

#include <cstddef>
#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/components/list_state.h"
#include "zuda/element/element.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace zuda::components {

// What a list hands from prepaint to paint.
struct ListPrepaintState {
  hitbox::Hitbox hitbox;
  ListLayoutResult layout;
};

class List : public style::Styled<List> {
 public:
  using RequestLayoutState = style::Style;
  using PrepaintState = ListPrepaintState;

  // How far one line of a wheel moves a list, whatever the text size.
  static constexpr geometry::Pixels kLineHeight{20.0f};

  List(ListState state, ListItemRenderer render_item) : state_(std::move(state)), render_item_(std::move(render_item)) {}

  style::StyleRefinement& style() { return style_; }

  std::optional<element::ElementId> element_id() const { return std::nullopt; }
  element::LayoutRequest<style::Style> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                      app::App& app);
  ListPrepaintState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                             style::Style& style, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             style::Style& style, ListPrepaintState& prepainted, window::Window& window, app::App& app);

 private:
  ListState state_;
  ListItemRenderer render_item_;
  style::StyleRefinement style_;
};

// A list of `state`'s items with an empty style.
inline List list(ListState state, ListItemRenderer render_item) {
  return List(std::move(state), std::move(render_item));
}

}  // namespace zuda::components
