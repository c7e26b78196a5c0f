/*
 * Checks that a font can serve as a key in hashed containers: equality and std::hash follow the
 * contents of its fields, not how or where they are stored. It also pins that feature lists are
 * shared between copies rather than duplicated, and the debug text of the small font types. Each
 * test builds its own values, so the tests have no shared state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

#include <fmt/core.h>

#include "zuda/font/font.h"
#include "zuda/font/font_id.h"
#include "zuda/gplyph/glyph_id.h"

namespace zuda::font {
namespace {

TEST(Font, StaticAndSharedFamiliesAreOneKey) {
  Font static_family;
  static_family.family = "IBM Plex Sans";
  Font shared_family;
  shared_family.family = xstd::SharedString(std::string("IBM Plex Sans"));
  // Keeps the comparison meaningful: if this string were not shared, the test would no longer
  // cover two storage kinds.
  ASSERT_TRUE(shared_family.family.is_shared());
  EXPECT_EQ(static_family, shared_family);
  EXPECT_EQ(std::hash<Font>()(static_family), std::hash<Font>()(shared_family));
}

TEST(Font, EveryFieldIsPartOfTheKey) {
  Font base;
  base.family = "Lora";
  Font with_fallbacks = base;
  with_fallbacks.fallbacks = FontFallbacks({"Noto Serif"});
  Font bold = base;
  bold.weight = FontWeight{700.0f};
  Font featured = base;
  featured.features = FontFeatures({{xstd::SharedString("liga"), 0}});
  Font italic = base;
  italic.style = FontStyle::Italic;

  // A field ignored by both equality and hash would merge its variant with base, leaving four
  // entries instead of five.
  const std::unordered_set<Font> fonts = {base, with_fallbacks, bold, featured, italic};
  EXPECT_EQ(fonts.size(), 5u);
  EXPECT_NE(base, with_fallbacks);
  EXPECT_TRUE(fonts.contains(with_fallbacks));

  Font equal_fallbacks = base;
  equal_fallbacks.fallbacks = FontFallbacks({"Noto Serif"});
  EXPECT_EQ(equal_fallbacks, with_fallbacks) << "lists compare by content";
}

TEST(Font, DefaultFeaturesShareOneEmptyList) {
  const Font a;
  const Font b;
  EXPECT_TRUE(a.features.settings().empty());
  // Addresses are compared, not contents, so a separate empty list per font would fail.
  EXPECT_EQ(&a.features.settings(), &b.features.settings());
  const FontFeatures features({{xstd::SharedString("calt"), 1}});
  const FontFeatures copy = features;
  EXPECT_EQ(&copy.settings(), &features.settings());
}

TEST(Font, DebugForms) {
  EXPECT_EQ(fmt::format("{:?}", FontWeight{400.0f}), "FontWeight(400.0)");
  EXPECT_EQ(fmt::format("{:?}", FontStyle::Oblique), "Oblique");
  EXPECT_EQ(fmt::format("{:?}", FontFeatures({{xstd::SharedString("calt"), 0}, {xstd::SharedString("ss01"), 1}})), "FontFeatures { calt: 0, ss01: 1 }");
  EXPECT_EQ(fmt::format("{:?}", FontFeatures()), "FontFeatures");
  EXPECT_EQ(fmt::format("{:?}", FontId{3}), "FontId(3)");
  EXPECT_EQ(fmt::format("{:?}", gplyph::GlyphId{42}), "GlyphId(42)");
}

}  // namespace
}  // namespace zuda::font
