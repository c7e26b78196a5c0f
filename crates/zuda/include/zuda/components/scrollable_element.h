#pragma once

// ScrollableElement<E>: wraps an element in a scroll container with an
// auto-hiding vertical scrollbar over its right edge.
//
//   scrollable_element(window.current_view(), handle, div().child(rows))
//
// The wrapper owns no scroll position: it lives in the ScrollHandle the
// owner passes in every frame. The scrollbar's state lives in the window's
// element state under the wrapper's global id, so the bar keeps its drag
// and auto-hide timer from frame to frame.
//
// Its id is always the name "ScrollableElement": its global id is its
// ancestors' ids plus that name, so two wrappers under the same ancestor
// ids share one scrollbar state. Give them distinct ancestors to keep them
// apart.
//
// Phases:
//   request_layout  takes the wrapped element out (once), builds the scroll
//                   box (id of the view, overflow scroll on both axes,
//                   tracking the handle, inset 0, the element inside) and
//                   the bar box (pinned to the top, right and bottom, the
//                   vertical scrollbar inside, shown on its first frame),
//                   lays both out, then its own node over them: full width
//                   and height, refined by the wrapper's style;
//   prepaint, paint the scroll box, then the bar box, so the bar is drawn
//                   over the content and reads the handle as the content
//                   left it in the same frame.
// The scroll box covers the whole wrapper, so the handle's viewport is the
// wrapper's area.

#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/default_option.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/scrollbar.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/entity/entity_id.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace zuda::components {

// What the wrapper keeps in the window between frames.
struct ScrollableElementState {
  static constexpr std::string_view type_name = "zuda::components::scrollable_element::xelement_state::ElementState";

  ScrollbarState scrollbar_state;
};

namespace detail {

// The two boxes the wrapper builds, in paint order.
struct ScrollableBoxes {
  element::AnyElement scroll_box;
  element::AnyElement bar_box;
};

// The non-template work of ScrollableElement<E>.
class ScrollableCore {
 public:
  static constexpr std::string_view missing_id_message = "unique_element_id should be provided for scrollable element";

  ScrollableCore(entity::EntityId view, ScrollHandle handle) : view_(view), handle_(std::move(handle)) {}

  style::StyleRefinement& style() { return style_; }

  // `content` is the wrapped element, taken out once.
  element::LayoutRequest<ScrollableBoxes> request_layout(const element::UniqueElementId* id,
                                                         element::AnyElement content, window::Window& window,
                                                         app::App& app) const;
  static void prepaint(ScrollableBoxes& boxes, window::Window& window, app::App& app);
  static void paint(ScrollableBoxes& boxes, window::Window& window, app::App& app);

 private:
  style::StyleRefinement style_;
  entity::EntityId view_;
  ScrollHandle handle_;
};

}  // namespace detail

template <element::IntoElement E>
  requires std::default_initializable<E>
class ScrollableElement : public style::Styled<ScrollableElement<E>> {
 public:
  static constexpr std::string_view type_name = "zuda::components::scrollable_element::ScrollableElement";

  using RequestLayoutState = detail::ScrollableBoxes;
  using PrepaintState = element::NoState;

  // `view` builds the wrapper: the scroll box takes its id, and it is
  // notified when the bar hides.
  ScrollableElement(entity::EntityId view, ScrollHandle handle, E element)
      : core_(view, std::move(handle)), element_(std::move(element)) {}

  style::StyleRefinement& style() { return core_.style(); }

  std::optional<element::ElementId> element_id() const { return element::ElementId("ScrollableElement"); }
  element::LayoutRequest<detail::ScrollableBoxes> request_layout(const element::UniqueElementId* id,
                                                                 window::Window& window, app::App& app) {
    return core_.request_layout(id, element::into_any_element(element_.take()), window, app);
  }
  element::NoState prepaint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                            detail::ScrollableBoxes& boxes, window::Window& window, app::App& app) {
    detail::ScrollableCore::prepaint(boxes, window, app);
    return {};
  }
  void paint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
             detail::ScrollableBoxes& boxes, element::NoState&, window::Window& window, app::App& app) {
    detail::ScrollableCore::paint(boxes, window, app);
  }

 private:
  detail::ScrollableCore core_;
  xstd::DefaultOption<E> element_;
};

template <typename E>
ScrollableElement<std::remove_cvref_t<E>> scrollable_element(entity::EntityId view, ScrollHandle handle, E&& element) {
  return ScrollableElement<std::remove_cvref_t<E>>(view, std::move(handle), std::forward<E>(element));
}

}  // namespace zuda::components
