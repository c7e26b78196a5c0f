/*
 * Checks how a TextStyle, which has a value for its settings from the start, is changed by partial
 * styles. TextStyleRefinement overwrites the fields it has set, whereas SpanStyle has rules of its
 * own for colour and line height. The tests cover defaults, line height in pixels, both kinds of
 * merging and the conversion to a span style. The last two pin the exact debug text, so adding,
 * renaming or reordering a field means changing the expected strings.
 */
#include <gtest/gtest.h>

#include <optional>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/rems.h"
#include "zuda/style/text_style.h"

namespace zuda::style {
namespace {

using geometry::AbsoluteLength;
using geometry::DefiniteLength;
using geometry::px;
using geometry::Rems;

TEST(TextStyle, Defaults) {
  const TextStyle style;
  EXPECT_EQ(style.font_family, ".SystemUIFont");
  EXPECT_EQ(style.font_size, AbsoluteLength(Rems(1)));
  EXPECT_EQ(style.font_weight, font::FontWeight{400.0f});
  EXPECT_EQ(style.line_height, DefiniteLength::fraction(1.618034f));
  EXPECT_EQ(style.color, color::black());
  EXPECT_TRUE(TextStyleRefinement().is_empty());
}

TEST(TextStyle, LineHeightInWholePixels) {
  struct Case {
    AbsoluteLength font_size;
    DefiniteLength line_height;
    // Pixels per rem. It applies to a font size in rems and to a line height in rems,
    // independently of each other.
    float rem_size;
    float pixels;
  };
  // A fractional line height multiplies the font size in pixels, and the result is rounded to a
  // whole pixel. With a 16 px font and 10 px rems, 1.5 rems gives 1.5 * 10 = 15, while a fraction
  // of 1.5 gives 1.5 * 16 = 24.
  const Case cases[] = {
      {Rems(1), geometry::phi(), 16, 26},                    // 25.888
      {px(16), DefiniteLength(Rems(1.5f)), 10, 15},         // an absolute line height ignores the font size
      {px(16), DefiniteLength::fraction(1.5f), 10, 24},
      {px(13), geometry::phi(), 16, 21},                     // 21.034
      {Rems(0.5f), DefiniteLength::fraction(1.5f), 20, 15},  // 10 px font
      {px(5), DefiniteLength::fraction(1.5f), 16, 8},        // 7.5 rounds away from zero
  };
  for (const Case& c : cases) {
    TextStyle style;
    style.font_size = c.font_size;
    style.line_height = c.line_height;
    EXPECT_EQ(style.line_height_in_pixels(px(c.rem_size)), px(c.pixels)) << fmt::format("{:?}", c.line_height);
  }
}

TEST(TextStyle, RefineSetsButNeverClears) {
  TextStyle style;
  TextStyleRefinement underline;
  underline.underline = UnderlineStyle{px(1), std::nullopt, true};
  underline.font_size = AbsoluteLength(px(20));
  style.refine(underline);
  // An empty refinement has no field set, so the underline and font size applied just before must
  // survive it.
  style.refine(TextStyleRefinement());
  EXPECT_EQ(style.underline, (UnderlineStyle{px(1), std::nullopt, true}));
  EXPECT_EQ(style.font_size, AbsoluteLength(px(20)));

  // Without a refinement the style comes back unchanged, so callers need no check of their own.
  EXPECT_EQ(TextStyle().refine_text_style_option(std::nullopt), TextStyle());
  EXPECT_EQ(TextStyle().refine_text_style_option(underline).font_size, AbsoluteLength(px(20)));

  TextStyleRefinement merged;
  merged.color = color::white();
  // Refinements merge among themselves by the same rule: the incoming one has no colour, so white
  // stays, and its font size is added.
  merged.refine(underline);
  EXPECT_EQ(merged.color, color::white());
  EXPECT_EQ(merged.font_size, AbsoluteLength(px(20)));
}

TEST(TextStyle, SpanStyleRoundTrip) {
  TextStyle style;
  style.font_family = xstd::SharedString("Lora");
  style.font_style = font::FontStyle::Italic;
  style.background_color = color::white();
  style.line_clamp = 2;
  const SpanStyle span = style.to_span_style();
  EXPECT_EQ(span.font_family, "Lora");
  EXPECT_EQ(span.font_size, style.font_size);
  EXPECT_EQ(span.font_weight, style.font_weight);
  EXPECT_EQ(span.font_style, font::FontStyle::Italic);
  EXPECT_EQ(span.line_height, style.line_height);
  EXPECT_EQ(span.color, style.color);
  EXPECT_EQ(span.background_color, color::white());
  EXPECT_EQ(span.underline, std::nullopt);
  // TextStyle has no fade of its own, so there is nothing to convert and the span's fade stays
  // unset.
  EXPECT_EQ(span.fade_out, std::nullopt);

  TextStyle applied;
  // A span's line height is not applied, so the two styles match here because both still have the
  // default one. The colour matches because black blended over black is black.
  applied.refine_span_style_(span);
  // Copied by hand, so the comparison does not depend on the span carrying the clamp.
  applied.line_clamp = 2;
  EXPECT_EQ(applied, style) << "a style's own span style reproduces it";
}

TEST(TextStyle, SpanColourIsBlendedThenFaded) {
  TextStyle style;
  style.color = color::hsla(0, 0, 0, 0.8f);
  SpanStyle white_half;
  // The function takes lightness in percent, so 100 is stored as 1.0. Blended at alpha 0.5 over
  // black, it gives 0 * 0.5 + 1 * 0.5 = 0.5, and the text keeps its own alpha of 0.8.
  white_half.color = color::hsla(0, 0, 100, 0.5f);
  white_half.line_height = DefiniteLength(px(99));
  style.refine_span_style_(white_half);
  EXPECT_FLOAT_EQ(style.color.l, 0.5f) << "halfway between black and white";
  EXPECT_FLOAT_EQ(style.color.a, 0.8f) << "the text's own alpha";
  EXPECT_EQ(style.line_height, geometry::phi()) << "a span's line height is not applied";

  TextStyle faded;
  SpanStyle fade;
  // The fade is the share of alpha taken away: 1 * (1 - 0.25) = 0.75.
  fade.fade_out = 0.25f;
  faded.refine_span_style_(fade);
  EXPECT_EQ(faded.color, color::hsla(0, 0, 0, 0.75f));
}

TEST(TextStyleDebug, RefinementListsSetFieldsInOrder) {
  // The two dots stand for fields that are not set. They are absent from the full listing below,
  // where all the fields are set.
  EXPECT_EQ(fmt::format("{:?}", TextStyleRefinement()), "TextStyleRefinement { .. }");

  TextStyleRefinement all;
  all.color = color::black();
  all.font_family = xstd::SharedString("Lilex");
  all.font_features = font::FontFeatures({{xstd::SharedString("calt"), 0}});
  all.font_fallbacks = font::FontFallbacks({xstd::SharedString("Noto Sans")});
  all.font_size = AbsoluteLength(px(14));
  all.line_height = DefiniteLength::fraction(1.5f);
  all.font_weight = font::FontWeight{700.0f};
  all.font_style = font::FontStyle::Oblique;
  all.background_color = color::white();
  all.underline = UnderlineStyle{px(1), color::black(), true};
  all.strikethrough = StrikethroughStyle{px(2), std::nullopt};
  all.white_space = WhiteSpace::Nowrap;
  all.text_align = TextAlign::Center;
  all.text_overflow = TextOverflow::truncate("\u2026");
  all.line_clamp = 3;
  all.overflow_wrap = OverflowWrap::WrapBreakWord;
  EXPECT_EQ(fmt::format("{:?}", all),
            "TextStyleRefinement { color: Some(Hsla { h: 0.0, s: 0.0, l: 0.0, a: 1.0 }), "
            "font_family: Some(\"Lilex\"), font_features: Some(FontFeatures { calt: 0 }), "
            "font_fallbacks: Some(FontFallbacks([\"Noto Sans\"])), font_size: Some(14px), line_height: Some(150%), "
            "font_weight: Some(FontWeight(700.0)), font_style: Some(Oblique), "
            "background_color: Some(Hsla { h: 0.0, s: 0.0, l: 1.0, a: 1.0 }), "
            "underline: Some(UnderlineStyle { thickness: 1 px, color: Some(Hsla { h: 0.0, s: 0.0, l: 0.0, a: 1.0 }), "
            "wavy: true }), strikethrough: Some(StrikethroughStyle { thickness: 2 px, color: None }), "
            "white_space: Some(Nowrap), text_align: Some(Center), text_overflow: Some(Truncate(\"\u2026\")), "
            "line_clamp: Some(3), overflow_wrap: Some(WrapBreakWord) }");

  TextStyleRefinement two;
  // Set in reverse on purpose of the check: the output follows the fixed field order, with color
  // before text_align, whatever the order of assignment.
  two.text_align = TextAlign::Right;
  two.color = color::white();
  EXPECT_EQ(fmt::format("{:?}", two),
            "TextStyleRefinement { color: Some(Hsla { h: 0.0, s: 0.0, l: 1.0, a: 1.0 }), text_align: Some(Right), .. }");
}

TEST(TextStyleDebug, StyleListsEveryField) {
  // The percentage is cut off, not rounded: 1.618034 is 161.8 percent and prints as 161%. Unset
  // optionals print as None here, while a refinement leaves them out.
  EXPECT_EQ(fmt::format("{:?}", TextStyle()),
            "TextStyle { color: Hsla { h: 0.0, s: 0.0, l: 0.0, a: 1.0 }, font_family: \".SystemUIFont\", "
            "font_features: FontFeatures, font_fallbacks: None, font_size: 1rem, line_height: 161%, "
            "font_weight: FontWeight(400.0), font_style: Normal, background_color: None, underline: None, "
            "strikethrough: None, white_space: Normal, text_align: Left, text_overflow: None, line_clamp: None, "
            "overflow_wrap: None }");
  // The length prints first although the style comes first in the initializer.
  EXPECT_EQ(fmt::format("{:?}", SpanStyleRun{std::nullopt, 5}), "SpanStyleRun { len: 5, span_style: None }");
}

}  // namespace
}  // namespace zuda::style
