/*
 * Builds the viewport-wide frame that holds the column of toasts. toaster_alignment turns a
 * placement into flex alignments, and toaster_frame applies them to a padded, clipping box that is
 * shortened by the top inset.
 */
#include "headless/toaster/toaster.h"

#include <algorithm>

namespace headless::toaster {

// The frame stacks vertically, so align_items places the column left to right and justify_content
// top to bottom: BottomRight gives FlexEnd and End.
ToasterAlignment toaster_alignment(ToasterPlacement placement) {
  using xlayout::AlignContent;
  using xlayout::AlignItems;
  switch (placement) {
    case ToasterPlacement::TopLeft: return {AlignItems::FlexStart, AlignContent::Start};
    case ToasterPlacement::TopCenter: return {AlignItems::Center, AlignContent::Start};
    case ToasterPlacement::TopRight: return {AlignItems::FlexEnd, AlignContent::Start};
    case ToasterPlacement::BottomRight: return {AlignItems::FlexEnd, AlignContent::End};
    case ToasterPlacement::BottomCenter: return {AlignItems::Center, AlignContent::End};
    case ToasterPlacement::BottomLeft: return {AlignItems::FlexStart, AlignContent::End};
  }
  // Reached only by a value outside the enumerators, which is treated like TopRight.
  return {AlignItems::FlexEnd, AlignContent::Start};
}

namespace detail {

zuda::components::Div toaster_frame(geometry::Size<geometry::Pixels> viewport, ToasterPlacement placement,
                                    geometry::Pixels top_inset, zuda::components::Div column) {
  zuda::components::Div frame = zuda::components::div();
  zuda::style::StyleRefinement& style = frame.style();
  style.size.width = geometry::Length(viewport.width);
  // A viewport 600 high with an inset of 32 leaves 568; an inset larger than the viewport gives 0,
  // not a negative height.
  style.size.height = geometry::Length(geometry::px(std::max(0.0f, viewport.height.value - top_inset.value)));
  // A toast sliding in starts above its place: it stays out of the title bar.
  style.overflow.x = zuda::style::Overflow::Hidden;
  style.overflow.y = zuda::style::Overflow::Hidden;
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(geometry::px(8));
  frame.stack_v_();
  const ToasterAlignment alignment = toaster_alignment(placement);
  style.align_items = alignment.align_items;
  style.justify_content = alignment.justify_content;
  frame.child_(std::move(column));
  return frame;
}

}  // namespace detail

}  // namespace headless::toaster
