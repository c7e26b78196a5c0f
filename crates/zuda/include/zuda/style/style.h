#pragma once

// The style model: how an element describes its box.
//
//   Style             every field resolved: the layout inputs the layout
//                     engine receives, the paint inputs (background,
//                     border, shadows, outline), the cursor, the opacity,
//                     and a text refinement the element pushes on the
//                     window's text-style stack for its subtree.
//   StyleRefinement   the same 39 fields, each optional. Elements and
//                     components never build a Style: they accumulate
//                     refinements through builder methods (Styled,
//                     zuda/style/styled.h) and skins.
//
// Resolution: an element's Style is Style's default refined by its base
// refinement, then by each state refinement that applies (hover, active,
// focus…), in that order; a later refinement wins field by field.
//
// Two refine rules decide what a refinement overrides.
//
//   Rule 1 (refine). Each field the refinement sets replaces the target's;
//   an unset field leaves it. Compound fields go part by part: a refinement
//   that sets only the left inset changes only the left side, one that sets
//   only overflow y keeps x. A set box_shadow replaces the whole list (an
//   empty set list clears it). A set text replaces the whole text
//   refinement, fields unset in it included. Optional fields (outline,
//   colours, alignments, background, cursor, opacity, grid) are set but
//   never cleared.
//
//   Rule 2 (refine with text merge): rule 1, except that a set text is
//   merged into the target's text refinement field by field
//   (TextStyleRefinement::refine). A StyleRefinement whose text was unset
//   simply takes a copy.
//
//   Style::refine, StyleRefinement::refine, refine_style and
//   refine_style_option follow rule 1; the in-place builders refine_style_
//   and refine_style_option_ follow rule 2.
//
// Both records are plain values, cloned freely: a clone copies the shadow
// list and shares the text refinement's strings and font lists.
//
// Debug form of a StyleRefinement ("{:?}"): "StyleRefinement { … }" with
// only the set fields in declaration order (a compound field counts as set
// when any of its parts is), ending in ", .. }" when any field is unset.
//
// Contents
//   Enumerations      Display … FlexWrap (the layout engine's own), Visibility; BorderStyle is
//                     in border_style.h, for the paint operations
//   Style             the resolved record and its defaults
//   StyleRefinement   the partial record, its refine entry points
//   StyleCallback     a shared closure that adjusts a refinement in place

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <optional>
#include <vector>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/absolute_length.h"
#include "geometry/bounds.h"
#include "geometry/corners.h"
#include "geometry/definite_length.h"
#include "geometry/edges.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xlayout/style.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/style/background.h"
#include "zuda/style/border_style.h"
#include "zuda/style/box_shadow.h"
#include "zuda/style/cursor_style.h"
#include "zuda/style/grid_location.h"
#include "zuda/style/styled.h"
#include "zuda/style/text_style.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::window {
class PaintContext;
}

namespace zuda::style {

// ---- Enumerations ------------------------------------------------------------

// The layout kinds are the layout engine's, one definition each, so a style
// reaches the engine without translation.
using xlayout::AlignContent;   // align_content, justify_content
using xlayout::AlignItems;     // align_items, align_self
using xlayout::Display;        // Block, Flex, Grid, None
using xlayout::FlexDirection;  // Row, Column, RowReverse, ColumnReverse
using xlayout::FlexWrap;       // NoWrap, Wrap, WrapReverse
using xlayout::Overflow;       // Visible, Clip, Hidden, Scroll
using xlayout::Position;       // Relative, Absolute

// Hidden boxes take their place in the layout but paint nothing.
enum class Visibility : std::uint8_t { Visible, Hidden };

// ---- Style -------------------------------------------------------------------

class StyleRefinement;

struct Style {
  Display display = Display::Block;
  Visibility visibility = Visibility::Visible;
  geometry::Point<Overflow> overflow{Overflow::Visible, Overflow::Visible};
  geometry::AbsoluteLength scrollbar_width;
  bool allow_concurrent_scroll = false;
  bool restrict_scroll_to_axis = false;
  Position position = Position::Relative;
  geometry::Edges<geometry::Length> inset = geometry::Edges<geometry::Length>::auto_();
  geometry::Size<geometry::Length> size = geometry::Size<geometry::Length>::auto_();
  geometry::Size<geometry::Length> min_size = geometry::Size<geometry::Length>::auto_();
  geometry::Size<geometry::Length> max_size = geometry::Size<geometry::Length>::auto_();
  std::optional<float> aspect_ratio;  // width divided by height
  geometry::Edges<geometry::Length> margin;
  geometry::Edges<geometry::DefiniteLength> padding;
  geometry::Edges<geometry::AbsoluteLength> border_widths;
  std::optional<geometry::AbsoluteLength> outline_width;
  std::optional<geometry::AbsoluteLength> outline_offset;
  std::optional<AlignItems> align_items;
  std::optional<AlignItems> align_self;
  std::optional<AlignContent> align_content;
  std::optional<AlignContent> justify_content;
  geometry::Size<geometry::DefiniteLength> gap;
  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  geometry::Length flex_basis = geometry::Length::auto_();
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;
  std::optional<Background> background;
  std::optional<color::Hsla> border_color;
  BorderStyle border_style = BorderStyle::Solid;
  std::optional<color::Hsla> outline_color;
  geometry::Corners<geometry::AbsoluteLength> corner_radii;
  BoxShadows box_shadow;
  TextStyleRefinement text;
  std::optional<CursorStyle> mouse_cursor;
  std::optional<float> opacity;
  std::optional<std::uint16_t> grid_cols;  // that many equal columns
  std::optional<std::uint16_t> grid_rows;
  std::optional<GridLocation> grid_location;

  // Rule 1.
  void refine(const StyleRefinement& refinement);
  // Rule 2; returns this style.
  Style& refine_style_(const StyleRefinement& refinement);

  // The text refinement to push for this element's content, or null when it
  // sets no field. Points into this style.
  const TextStyleRefinement* text_style() const;

  // The clip rectangle that this style's overflow puts on its content, or
  // none when neither axis clips (Clip, Hidden and Scroll all clip). On a
  // clipping axis the mask is the box inside the border, when a visible
  // border colour is set, else the bounds; on a visible axis it is the
  // bounds. It never leaves the bounds.
  std::optional<hitbox::ContentMask> overflow_mask(const geometry::Bounds<geometry::Pixels>& bounds,
                                                   geometry::Pixels rem_size) const;

  // Paints the element's box in `bounds` around its content, in this order:
  // the background, the box shadows, `content()`, the border and the
  // outline. Corner radii are clamped to half the shorter side.
  template <typename Content>
  void paint(const geometry::Bounds<geometry::Pixels>& bounds, window::PaintContext& paint, Content&& content) const {
    const geometry::Corners<geometry::Pixels> corner_radii = paint_background(bounds, paint);
    std::invoke(std::forward<Content>(content));
    paint_border(bounds, corner_radii, paint);
    paint_outline(bounds, corner_radii, paint);
  }
  // The background and the shadows; returns the clamped corner radii.
  geometry::Corners<geometry::Pixels> paint_background(const geometry::Bounds<geometry::Pixels>& bounds,
                                                       window::PaintContext& paint) const;
  // The border quad painted four times, under a mask for each side (top,
  // right, bottom, left), so each side's band keeps its own part of the
  // rounded corners. Nothing without a visible colour and a non-zero side.
  void paint_border(const geometry::Bounds<geometry::Pixels>& bounds,
                    const geometry::Corners<geometry::Pixels>& corner_radii, window::PaintContext& paint) const;
  // A border of the outline's width in its colour; the offset does not move it.
  void paint_outline(const geometry::Bounds<geometry::Pixels>& bounds,
                     const geometry::Corners<geometry::Pixels>& corner_radii, window::PaintContext& paint) const;

  friend bool operator==(const Style&, const Style&) = default;
};

// ---- StyleRefinement ---------------------------------------------------------

// A closure that adjusts a refinement in place; components take one so that
// a caller can adjust a part's style. Null means none.
using StyleCallback = std::shared_ptr<const std::function<void(StyleRefinement&)>>;

class StyleRefinement : public Styled<StyleRefinement>, public Stack<StyleRefinement> {
 public:
  std::optional<Display> display;
  std::optional<Visibility> visibility;
  geometry::PointRefinement<Overflow> overflow;
  std::optional<geometry::AbsoluteLength> scrollbar_width;
  std::optional<bool> allow_concurrent_scroll;
  std::optional<bool> restrict_scroll_to_axis;
  std::optional<Position> position;
  geometry::EdgesRefinement<geometry::Length> inset;
  geometry::SizeRefinement<geometry::Length> size;
  geometry::SizeRefinement<geometry::Length> min_size;
  geometry::SizeRefinement<geometry::Length> max_size;
  std::optional<float> aspect_ratio;
  geometry::EdgesRefinement<geometry::Length> margin;
  geometry::EdgesRefinement<geometry::DefiniteLength> padding;
  geometry::EdgesRefinement<geometry::AbsoluteLength> border_widths;
  std::optional<geometry::AbsoluteLength> outline_width;
  std::optional<geometry::AbsoluteLength> outline_offset;
  std::optional<AlignItems> align_items;
  std::optional<AlignItems> align_self;
  std::optional<AlignContent> align_content;
  std::optional<AlignContent> justify_content;
  geometry::SizeRefinement<geometry::DefiniteLength> gap;
  std::optional<FlexDirection> flex_direction;
  std::optional<FlexWrap> flex_wrap;
  std::optional<geometry::Length> flex_basis;
  std::optional<float> flex_grow;
  std::optional<float> flex_shrink;
  std::optional<Background> background;
  std::optional<color::Hsla> border_color;
  std::optional<BorderStyle> border_style;
  std::optional<color::Hsla> outline_color;
  geometry::CornersRefinement<geometry::AbsoluteLength> corner_radii;
  std::optional<BoxShadows> box_shadow;  // set and empty clears the shadows; unset keeps them
  std::optional<TextStyleRefinement> text;
  std::optional<CursorStyle> mouse_cursor;
  std::optional<float> opacity;
  std::optional<std::uint16_t> grid_cols;
  std::optional<std::uint16_t> grid_rows;
  std::optional<GridLocation> grid_location;

  // Rule 1: merges `other` into this refinement.
  void refine(const StyleRefinement& other);
  // Rule 1, by value.
  StyleRefinement refine_style(const StyleRefinement& other) &&;
  // Rule 1 when there is a refinement, else unchanged.
  StyleRefinement refine_style_option(const std::optional<StyleRefinement>& other) &&;
  // Rule 2 when there is a refinement; returns this refinement.
  StyleRefinement& refine_style_option_(const std::optional<StyleRefinement>& other);
  // Calls the callback, when there is one, with this refinement; returns it.
  StyleRefinement& on_style_(const StyleCallback& callback);

  // Styled: the refinement is its own style. (Its rule 2 refine_style_ is
  // Styled's.)
  StyleRefinement& style() { return *this; }

  friend bool operator==(const StyleRefinement&, const StyleRefinement&) = default;
};

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::Visibility> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::style::Visibility value, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::BorderStyle> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::style::BorderStyle value, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::StyleRefinement> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::StyleRefinement& refinement, fmt::format_context& ctx) const;
};
