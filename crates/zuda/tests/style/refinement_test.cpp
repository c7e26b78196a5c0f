/*
 * Checks how a StyleRefinement, a style whose fields may each be unset, is laid over a Style or
 * another refinement. Unset fields leave the target alone, set ones overwrite it, and compound
 * fields such as padding go part by part. Text is the exception with two rules: refine and
 * refine_style replace it whole, while refine_style_ and refine_style_option_ merge it field by
 * field. The last tests pin the debug text, which lists the fields that are set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/rems.h"
#include "zuda/style/style.h"

namespace zuda::style {
namespace {

using geometry::AbsoluteLength;
using geometry::DefiniteLength;
using geometry::Length;
using geometry::px;
using geometry::Rems;

// The text part is itself optional, so emplace has to create it before the colour can be set. Its
// other fields stay unset, which is what tells replacing from merging.
StyleRefinement text_color_only(color::Hsla colour) {
  StyleRefinement refinement;
  refinement.text.emplace().color = colour;
  return refinement;
}

TEST(Refinement, EmptyRefinementLeavesTheDefault) {
  Style style;
  style.refine(StyleRefinement());
  EXPECT_EQ(style, Style());
  style.refine_style_(StyleRefinement());
  EXPECT_EQ(style, Style());
  EXPECT_EQ(Style().display, Display::Block);
  EXPECT_EQ(Style().flex_shrink, 1.0f);
}

// Rule one is refine: the incoming text has no font size, so the base's 20 px is lost and reads as
// nullopt. Rule two is refine_style_: the colour is taken over and the 20 px stays. Swapping one
// call for the other therefore changes results only where text is involved.
TEST(Refinement, TextIsReplacedByRuleOneAndMergedByRuleTwo) {
  Style base;
  base.text.font_size = AbsoluteLength(px(20));
  const StyleRefinement red_text = text_color_only(color::hsl(0, 100, 50));

  Style replaced = base;
  replaced.refine(red_text);
  EXPECT_EQ(replaced.text.color, color::hsl(0, 100, 50));
  EXPECT_EQ(replaced.text.font_size, std::nullopt);

  Style merged = base;
  merged.refine_style_(red_text);
  EXPECT_EQ(merged.text.color, color::hsl(0, 100, 50));
  EXPECT_EQ(merged.text.font_size, AbsoluteLength(px(20)));

  // The same two rules on a refinement; one without text takes a copy.
  StyleRefinement sized;
  sized.text.emplace().font_size = AbsoluteLength(px(20));
  // Each line works on a fresh copy of sized, so the calls do not build on one another. The
  // trailing underscore matters here beyond working in place: refine_style follows rule one and
  // refine_style_ rule two.
  EXPECT_EQ(StyleRefinement(sized).refine_style(red_text).text, red_text.text);
  EXPECT_EQ(StyleRefinement(sized).refine_style_(red_text).text->font_size, AbsoluteLength(px(20)));
  EXPECT_EQ(StyleRefinement().refine_style_(red_text).text, red_text.text);
  EXPECT_EQ(StyleRefinement(sized).refine_style_(StyleRefinement()).text, sized.text);
}

TEST(Refinement, ShadowListIsReplacedOnlyWhenSet) {
  Style style;
  style.refine(StyleRefinement().shadow_md());
  ASSERT_EQ(style.box_shadow.size(), 2u);

  style.refine(StyleRefinement().p_1());
  EXPECT_EQ(style.box_shadow.size(), 2u) << "an unset list keeps the shadows";

  StyleRefinement clear;
  // Creates a list with nothing in it, which counts as set. Leaving box_shadow unset, as p_1 does
  // above, would keep the two shadows.
  clear.box_shadow.emplace();
  style.refine(clear);
  EXPECT_TRUE(style.box_shadow.empty()) << "a set empty list clears them";
}

// p_2 sets the four paddings to 0.5 rem. The second refinement names the top padding and the y
// overflow alone, so the other three sides and the x overflow must come through unchanged.
TEST(Refinement, CompoundFieldsRefinePartByPart) {
  Style style;
  style.refine(StyleRefinement().p_2());
  StyleRefinement top_only;
  top_only.padding.top = DefiniteLength(px(7));
  top_only.overflow.y = Overflow::Scroll;
  style.refine(top_only);
  EXPECT_EQ(style.padding.top, DefiniteLength(px(7)));
  EXPECT_EQ(style.padding.right, DefiniteLength(Rems(0.5f)));
  EXPECT_EQ(style.padding.bottom, DefiniteLength(Rems(0.5f)));
  EXPECT_EQ(style.padding.left, DefiniteLength(Rems(0.5f)));
  EXPECT_EQ(style.overflow.x, Overflow::Visible);
  EXPECT_EQ(style.overflow.y, Overflow::Scroll);

  StyleRefinement merged = StyleRefinement().p_2();
  merged.refine(top_only);
  EXPECT_EQ(merged.padding.top, DefiniteLength(px(7)));
  EXPECT_EQ(merged.padding.left, DefiniteLength(Rems(0.5f)));
}

// In a refinement, unset means "leave it", so there is no way here to say "remove it": after two
// empty refinements, one by each rule, the opacity is still 0.5. A later value can replace it, as
// 0.25 does at the end.
TEST(Refinement, OptionalFieldsAreSetButNeverCleared) {
  Style style;
  StyleRefinement set;
  set.border_color = color::black();
  set.opacity = 0.5f;
  set.align_items = AlignItems::Center;
  set.mouse_cursor = CursorStyle::PointingHand;
  set.grid_cols = 3;
  set.background = Background(color::black());
  style.refine(set);
  style.refine(StyleRefinement());
  style.refine_style_(StyleRefinement());
  EXPECT_EQ(style.border_color, color::black());
  EXPECT_EQ(style.opacity, 0.5f);
  EXPECT_EQ(style.align_items, AlignItems::Center);
  EXPECT_EQ(style.mouse_cursor, CursorStyle::PointingHand);
  EXPECT_EQ(style.grid_cols, 3);
  EXPECT_EQ(style.background, Background(color::black()));

  StyleRefinement later;
  later.opacity = 0.25f;
  style.refine(later);
  EXPECT_EQ(style.opacity, 0.25f) << "a later refinement wins";
}

TEST(Refinement, TextStyleOnlyWhenAFieldIsSet) {
  Style style;
  EXPECT_EQ(style.text_style(), nullptr);
  style.refine(StyleRefinement().whitespace_nowrap());
  ASSERT_NE(style.text_style(), nullptr);
  // The pointer leads to the style's own text, not to a copy, so it is good only as long as the
  // style is. It is null while no text field is set, so callers have to test it.
  EXPECT_EQ(style.text_style(), &style.text);
  EXPECT_EQ(style.text_style()->white_space, WhiteSpace::Nowrap);
}

TEST(Refinement, OptionAndCallbackEntryPoints) {
  // The option form with nullopt returns the refinement unchanged; with a value it acts as a plain
  // refinement.
  const StyleRefinement padded = StyleRefinement().p_4();
  EXPECT_EQ(StyleRefinement().refine_style_option(std::nullopt), StyleRefinement());
  EXPECT_EQ(StyleRefinement().refine_style_option(padded), padded);

  StyleRefinement sized;
  sized.text.emplace().font_size = AbsoluteLength(px(20));
  sized.refine_style_option_(text_color_only(color::black()));
  EXPECT_EQ(sized.text->font_size, AbsoluteLength(px(20))) << "the in-place form merges text";
  EXPECT_EQ(sized.text->color, color::black());

  int calls = 0;
  // The lambda holds a reference to calls, so the shared callback must not be run after this
  // test's locals are gone.
  const StyleCallback callback = std::make_shared<const std::function<void(StyleRefinement&)>>(
      [&calls](StyleRefinement& refinement) {
        ++calls;
        refinement.rounded_full_();
      });
  StyleRefinement adjusted;
  // A null callback is skipped, which keeps the count at 1. The calls chain because on_style_
  // hands back the refinement it changed.
  adjusted.on_style_(callback).on_style_(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(adjusted, StyleRefinement().rounded_full());
}

// Unset fields are left out, and the closing ".." stands for them. A compound field with its parts
// all set, such as the padding here, prints without an inner "..".
TEST(RefinementDebug, EmptyNamesNoField) {
  EXPECT_EQ(fmt::format("{:?}", StyleRefinement()), "StyleRefinement { .. }");
  EXPECT_EQ(fmt::format("{:?}", StyleRefinement().p_1().rounded_full()),
            "StyleRefinement { padding: EdgesRefinement { top: Some(0.25rem), right: Some(0.25rem), "
            "bottom: Some(0.25rem), left: Some(0.25rem) }, corner_radii: CornersRefinement { top_left: "
            "Some(9999px), top_right: Some(9999px), bottom_right: Some(9999px), bottom_left: Some(9999px) }, .. }");
}

// With each listed field set, the outer text ends without "..", while compound fields given a
// single part keep theirs. A field added to the debug text has to be set here and put in its place
// in the expected string, or the ending changes.
TEST(RefinementDebug, EveryFieldSetListsAllInOrder) {
  StyleRefinement all;
  all.display = Display::Flex;
  all.visibility = Visibility::Hidden;
  all.overflow.x = Overflow::Hidden;
  all.scrollbar_width = AbsoluteLength(px(8));
  all.allow_concurrent_scroll = true;
  // A false value is still a set one and prints as Some(false). The zero flex_shrink and the empty
  // shadow list below make the same point with Some(0.0) and Some([]).
  all.restrict_scroll_to_axis = false;
  all.position = Position::Absolute;
  all.inset.left = Length::auto_();
  all.size.width = Length(px(10));
  all.min_size.height = Length(Rems(1));
  // Fractions print as percentages, so 0.5 becomes 50%.
  all.max_size.width = Length(DefiniteLength::fraction(0.5f));
  all.aspect_ratio = 1.5f;
  all.margin.bottom = Length(px(1));
  all.padding.top = DefiniteLength(px(2));
  all.border_widths.right = AbsoluteLength(px(3));
  all.outline_width = AbsoluteLength(px(4));
  all.outline_offset = AbsoluteLength(px(5));
  all.align_items = AlignItems::Center;
  all.align_self = AlignItems::Stretch;
  all.align_content = AlignContent::SpaceBetween;
  all.justify_content = AlignContent::FlexEnd;
  all.gap.width = DefiniteLength(px(6));
  all.flex_direction = FlexDirection::Column;
  all.flex_wrap = FlexWrap::WrapReverse;
  all.flex_basis = Length::auto_();
  all.flex_grow = 1.0f;
  all.flex_shrink = 0.0f;
  all.background = Background(color::black());
  all.border_color = color::white();
  all.border_style = BorderStyle::Dashed;
  all.outline_color = color::transparent_black();
  all.corner_radii.top_left = AbsoluteLength(px(7));
  all.box_shadow.emplace();
  all.text.emplace().white_space = WhiteSpace::Nowrap;
  // None is a cursor style here, not a missing value, so it prints as Some(None).
  all.mouse_cursor = CursorStyle::None;
  all.opacity = 0.5f;
  all.grid_cols = 2;
  all.grid_rows = 3;
  // The first pair is the row and the second the column, each printed as start..end:
  // Line(1)..Span(2) and Auto..Line(-1).
  all.grid_location = GridLocation{{geometry::GridPlacement::line(1), geometry::GridPlacement::span(2)},
                                   {geometry::GridPlacement::auto_(), geometry::GridPlacement::line(-1)}};

  EXPECT_EQ(fmt::format("{:?}", all),
            "StyleRefinement { display: Some(Flex), visibility: Some(Hidden), "
            "overflow: PointRefinement { x: Some(Hidden), .. }, scrollbar_width: Some(8px), "
            "allow_concurrent_scroll: Some(true), restrict_scroll_to_axis: Some(false), position: Some(Absolute), "
            "inset: EdgesRefinement { left: Some(auto), .. }, size: SizeRefinement { width: Some(10px), .. }, "
            "min_size: SizeRefinement { height: Some(1rem), .. }, max_size: SizeRefinement { width: Some(50%), .. }, "
            "aspect_ratio: Some(1.5), margin: EdgesRefinement { bottom: Some(1px), .. }, "
            "padding: EdgesRefinement { top: Some(2px), .. }, border_widths: EdgesRefinement { right: Some(3px), .. }, "
            "outline_width: Some(4px), outline_offset: Some(5px), align_items: Some(Center), "
            "align_self: Some(Stretch), align_content: Some(SpaceBetween), justify_content: Some(FlexEnd), "
            "gap: SizeRefinement { width: Some(6px), .. }, flex_direction: Some(Column), "
            "flex_wrap: Some(WrapReverse), flex_basis: Some(auto), flex_grow: Some(1.0), flex_shrink: Some(0.0), "
            "background: Some(Solid(Hsla { h: 0.0, s: 0.0, l: 0.0, a: 1.0 })), "
            "border_color: Some(Hsla { h: 0.0, s: 0.0, l: 1.0, a: 1.0 }), border_style: Some(Dashed), "
            "outline_color: Some(Hsla { h: 0.0, s: 0.0, l: 0.0, a: 0.0 }), "
            "corner_radii: CornersRefinement { top_left: Some(7px), .. }, box_shadow: Some([]), "
            "text: Some(TextStyleRefinement { white_space: Some(Nowrap), .. }), mouse_cursor: Some(None), "
            "opacity: Some(0.5), grid_cols: Some(2), grid_rows: Some(3), "
            "grid_location: Some(GridLocation { row: Line(1)..Span(2), column: Auto..Line(-1) }) }");
}

}  // namespace
}  // namespace zuda::style
