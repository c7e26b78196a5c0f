/*
 * Pins fixed text defaults: the caret colour is an opaque 0x2196F3, and heading levels print by
 * name and convert to their own number, H4 to 4.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "color/hsla.h"
#include "color/rgba.h"
#include "xsystem/xtext/heading_level.h"
#include "xsystem/xtext/text.h"

namespace xsystem::xtext {
namespace {

TEST(TextDefaults, CaretColourAndHeadingNames) {
  EXPECT_EQ(text_cursor_color(), color::Hsla::from(color::rgb_hex(0x2196F3)));
  EXPECT_EQ(text_cursor_color().a, 1.0f);
  EXPECT_EQ(fmt::format("{:?} {:?}", HeadingLevel::H1, HeadingLevel::H6), "H1 H6");
  EXPECT_EQ(static_cast<int>(HeadingLevel::H4), 4);
}

}  // namespace
}  // namespace xsystem::xtext
