/*
 * Checks the chained setters of StyleRefinement against refinements filled in field by field. The
 * first test is a table: build runs a chain, expect writes the wanted fields into an empty
 * refinement, and the loop compares the two as whole objects, so a setter that touches an extra
 * field fails as well. The remaining tests cover how nested text fields accumulate, how the
 * setters with a trailing underscore change an object in place, and how one refinement is merged
 * into another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "color/hsla.h"
#include "color/rgba.h"
#include "geometry/rems.h"
#include "zuda/style/style.h"

namespace zuda::style {
namespace {

using geometry::AbsoluteLength;
using geometry::DefiniteLength;
using geometry::Length;
using geometry::px;
using geometry::Rems;

// A later padding setter has to overwrite all four sides, so the expected value names all of them
// and leaves no side unset.
geometry::EdgesRefinement<DefiniteLength> padding_all(DefiniteLength value) { return {value, value, value, value}; }
geometry::CornersRefinement<AbsoluteLength> radii_all(AbsoluteLength value) { return {value, value, value, value}; }

TEST(Styled, BuildersWriteTheirFields) {
  struct Case {
    const char* name;
    std::function<StyleRefinement()> build;
    // Receives an empty refinement and sets just the fields the chain should have set; whatever it
    // leaves alone must be unset in the built one too.
    std::function<void(StyleRefinement&)> expect;
  };
  const Case cases[] = {
      {"p_4 then p_1", [] { return StyleRefinement().p_4().p_1(); },
       [](StyleRefinement& r) { r.padding = padding_all(Rems(0.25f)); }},
      {"p_4 then mb_4", [] { return StyleRefinement().p_4().mb_4(); },
       [](StyleRefinement& r) {
         // The number in the name counts quarter rems: p_4 is 1 rem, p_3 is 0.75 and p_1 is 0.25.
         // Margin and padding are separate fields, so mb_4 leaves the padding in place and sets no
         // other margin.
         r.padding = padding_all(Rems(1));
         r.margin.bottom = Length(Rems(1));
       }},
      {"p_2, p_3", [] { return StyleRefinement().p_2().p_3(); },
       [](StyleRefinement& r) { r.padding = padding_all(Rems(0.75f)); }},
      {"m_3", [] { return StyleRefinement().m_3(); },
       [](StyleRefinement& r) { r.margin = {Length(Rems(0.75f)), Length(Rems(0.75f)), Length(Rems(0.75f)), Length(Rems(0.75f))}; }},
      {"font_family", [] { return StyleRefinement().font_family("Lilex"); },
       [](StyleRefinement& r) { r.text.emplace().font_family = xstd::SharedString("Lilex"); }},
      {"inset_r", [] { return StyleRefinement().inset_r(); },
       [](StyleRefinement& r) { r.inset.top = r.inset.right = r.inset.bottom = Length(px(0)); }},
      {"inset_b", [] { return StyleRefinement().inset_b(); },
       [](StyleRefinement& r) { r.inset.left = r.inset.right = r.inset.bottom = Length(px(0)); }},
      {"inset_0", [] { return StyleRefinement().inset_0(); },
       [](StyleRefinement& r) { r.inset = {Length(px(0)), Length(px(0)), Length(px(0)), Length(px(0))}; }},
      {"fixed_size_8", [] { return StyleRefinement().fixed_size_8(); },
       [](StyleRefinement& r) {
         // The size is fixed by an equal minimum and maximum, 8 / 4 = 2 rems. The size field
         // itself stays unset, so a setter that wrote it would fail this case.
         r.min_size = {Length(Rems(2)), Length(Rems(2))};
         r.max_size = {Length(Rems(2)), Length(Rems(2))};
       }},
      {"w_full", [] { return StyleRefinement().w_full(); },
       [](StyleRefinement& r) { r.size.width = Length(DefiniteLength::fraction(1.0f)); }},
      {"size_full", [] { return StyleRefinement().size_full(); },
       [](StyleRefinement& r) { r.size = {Length(DefiniteLength::fraction(1.0f)), Length(DefiniteLength::fraction(1.0f))}; }},
      {"border_1 then border_0", [] { return StyleRefinement().border_1().border_0(); },
       [](StyleRefinement& r) { r.border_widths = {AbsoluteLength(px(0)), AbsoluteLength(px(0)), AbsoluteLength(px(0)), AbsoluteLength(px(0))}; }},
      {"rounded 2", [] { return StyleRefinement().rounded(2.0f); },
       [](StyleRefinement& r) { r.corner_radii = radii_all(Rems(2)); }},
      {"rounded_xs", [] { return StyleRefinement().rounded_xs(); },
       [](StyleRefinement& r) { r.corner_radii = radii_all(Rems(0.125f)); }},
      {"rounded_sm", [] { return StyleRefinement().rounded_sm(); },
       [](StyleRefinement& r) { r.corner_radii = radii_all(Rems(0.25f)); }},
      {"rounded_md", [] { return StyleRefinement().rounded_md(); },
       [](StyleRefinement& r) { r.corner_radii = radii_all(Rems(0.375f)); }},
      {"rounded_lg", [] { return StyleRefinement().rounded_lg(); },
       [](StyleRefinement& r) { r.corner_radii = radii_all(Rems(0.5f)); }},
      {"rounded_full", [] { return StyleRefinement().rounded_full(); },
       [](StyleRefinement& r) { r.corner_radii = radii_all(px(9999)); }},
      {"shadow_xs", [] { return StyleRefinement().shadow_xs(); },
       [](StyleRefinement& r) {
         r.box_shadow = BoxShadows{{px(2), color::hsla(0, 0, 0, 0.05f), false, {px(0), px(1)}, px(0)}};
       }},
      {"shadow_md after shadow_xs", [] { return StyleRefinement().shadow_xs().shadow_md(); },
       [](StyleRefinement& r) {
         // Only the two shadows of shadow_md are expected. The setter replaces the list, so the 2
         // px shadow from shadow_xs must be gone rather than come first.
         r.box_shadow = BoxShadows{{px(6), color::hsla(0, 0, 0, 0.1f), false, {px(0), px(4)}, px(-1)},
                                   {px(4), color::hsla(0, 0, 0, 0.1f), false, {px(0), px(2)}, px(-2)}};
       }},
      {"truncate", [] { return StyleRefinement().truncate(); },
       [](StyleRefinement& r) {
         // Truncation needs three things together: hidden overflow on both axes, no wrapping, and
         // the ellipsis. text_ellipsis in the next case sets the ellipsis alone.
         r.overflow = {Overflow::Hidden, Overflow::Hidden};
         // The text part is optional and starts out absent, so emplace creates it. On a refinement
         // that already had text fields it would discard them.
         auto& text = r.text.emplace();
         text.white_space = WhiteSpace::Nowrap;
         text.text_overflow = TextOverflow::truncate("\u2026");
       }},
      {"text_ellipsis", [] { return StyleRefinement().text_ellipsis(); },
       [](StyleRefinement& r) { r.text.emplace().text_overflow = TextOverflow::truncate("\u2026"); }},
      {"line_clamp 3", [] { return StyleRefinement().line_clamp(3); },
       [](StyleRefinement& r) {
         // Overflow is hidden as with truncate, but white_space stays unset, since text held to
         // several lines still has to wrap.
         r.overflow = {Overflow::Hidden, Overflow::Hidden};
         r.text.emplace().line_clamp = 3;
       }},
      {"bg with an Rgba", [] { return StyleRefinement().bg(color::rgb_hex(0xFF0000)); },
       [](StyleRefinement& r) { r.background = Background(color::hsl(0, 100, 50)); }},
      {"stack_h", [] { return StyleRefinement().stack_h(); },
       [](StyleRefinement& r) {
         r.display = Display::Flex;
         r.flex_direction = FlexDirection::Row;
         r.align_items = AlignItems::Center;
         r.justify_content = AlignContent::Center;
       }},
      {"stack_v", [] { return StyleRefinement().stack_v(); },
       [](StyleRefinement& r) {
         // Apart from the column direction this is the same as stack_h: both centre their children
         // along and across the main axis.
         r.display = Display::Flex;
         r.flex_direction = FlexDirection::Column;
         r.align_items = AlignItems::Center;
         r.justify_content = AlignContent::Center;
       }},
  };
  for (const Case& c : cases) {
    StyleRefinement expected;
    c.expect(expected);
    // The second build call belongs to the failure message, which gtest evaluates only when the
    // comparison fails.
    EXPECT_EQ(c.build(), expected) << c.name << ": " << fmt::format("{:?}", c.build());
  }
}

TEST(Styled, TextBuildersKeepEarlierTextFields) {
  // Both setters write into the same optional text part. The second must extend the part the first
  // one created; starting a new one would lose the font family.
  StyleRefinement refinement = StyleRefinement().font_family("Lilex").whitespace_nowrap();
  ASSERT_TRUE(refinement.text);
  EXPECT_EQ(refinement.text->font_family, "Lilex");
  EXPECT_EQ(refinement.text->white_space, WhiteSpace::Nowrap);
}

TEST(Styled, InPlaceTwinsMatchTheValueBuilders) {
  StyleRefinement in_place;
  // The chain works only because these setters return a reference to the object they change. With
  // a returned copy, p_4_ and stack_v_ would write to a temporary and in_place would keep nothing
  // but the truncation.
  in_place.truncate_().p_4_().stack_v_();
  EXPECT_EQ(in_place, StyleRefinement().truncate().p_4().stack_v());
}

TEST(Styled, RefineStyleMergesText) {
  StyleRefinement base = StyleRefinement().font_family("Lilex");
  StyleRefinement nowrap = StyleRefinement().whitespace_nowrap().p_1();
  // Both sides have a text part, so copying it whole would drop the font family. The merge has to
  // go field by field inside text, and it takes the padding along from the top level.
  base.refine_style_(nowrap);
  EXPECT_EQ(base.text->font_family, "Lilex");
  EXPECT_EQ(base.text->white_space, WhiteSpace::Nowrap);
  EXPECT_EQ(base.padding.top, DefiniteLength(Rems(0.25f)));
}

}  // namespace
}  // namespace zuda::style
