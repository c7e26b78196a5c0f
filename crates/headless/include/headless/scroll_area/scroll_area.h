#pragma once

// ScrollArea: an entity that shows children in the framework's scrollable
// element, with its auto-hiding vertical scrollbar. The owner keeps the
// entity, gives it a style and its children in its own render, and places
// the entity in its tree:
//
//   area.update(cx, [&](ScrollArea& area, Context<ScrollArea>&) {
//     area.style().size_full_();
//     area.child_(sections);
//   });
//   return div().child(area);
//
// Children last one render: each render takes them, so the owner adds them
// again before every render of the area. The scroll position lives in the
// area's ScrollHandle, made with the entity, so it outlives every frame's
// elements.
//
// Main thread only.

#include <string_view>
#include <utility>

#include "xstd/default_option.h"
#include "zuda/components/div.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/scrollable_element.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/parental.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace headless::scroll_area {

class ScrollArea : public zuda::element::Parental<ScrollArea>, public zuda::style::Styled<ScrollArea> {
 public:
  static constexpr std::string_view type_name = "headless::components::scroll_area::scroll_area::ScrollArea";

  ScrollArea() = default;

  // Applied over the scrollable element.
  zuda::style::StyleRefinement& style() { return style_; }
  const zuda::components::ScrollHandle& scroll_handle() const { return scroll_handle_; }

  // Adds children for the next render (Parental: child_, children); stops
  // the program with "deref mut, backtrace=" while the children are taken.
  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(*children_, std::forward<Children>(children));
  }

  // The children taken out (none are left for the next render) inside the
  // scrollable element, identified by this entity and tracking its handle.
  // Stops the program with "replace default, backtrace=" while the
  // children are taken.
  zuda::components::ScrollableElement<zuda::components::Div> render(zuda::window::Window& window,
                                                                    zuda::entity::Context<ScrollArea>& cx);

 private:
  zuda::style::StyleRefinement style_;
  xstd::DefaultOption<zuda::element::ChildList> children_;
  zuda::components::ScrollHandle scroll_handle_;
};

// A new area: the default style, no children, a new scroll handle.
zuda::entity::Entity<ScrollArea> scroll_area_entity(zuda::app::App& app);

}  // namespace headless::scroll_area
