/*
 * Pins down small helpers that classify a mouse button, a dispatch phase or a character. Having no
 * button at all counts as not left.
 */
#include <gtest/gtest.h>

#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/util/whitespace.h"

namespace zuda {
namespace {

TEST(PointerHelpers, ButtonsPhasesAndWordSeparators) {
  using mouse::MouseButton;
  EXPECT_FALSE(mouse::is_left(std::nullopt));
  EXPECT_TRUE(mouse::is_left(MouseButton::Left));
  EXPECT_FALSE(mouse::is_left(MouseButton::Right));
  for (const MouseButton button : {MouseButton::Left, MouseButton::Middle, MouseButton::Back, MouseButton::Forward})
    EXPECT_FALSE(mouse::is_right(button));
  EXPECT_TRUE(mouse::is_right(MouseButton::Right));

  EXPECT_TRUE(dispatch::is_bubble(dispatch::DispatchPhase::Bubble));
  EXPECT_FALSE(dispatch::is_capture(dispatch::DispatchPhase::Bubble));
  EXPECT_TRUE(dispatch::is_capture(dispatch::DispatchPhase::Capture));

  EXPECT_EQ(util::whitespace_len(U' '), 1u);
  EXPECT_EQ(util::whitespace_len(U'\n'), 1u);
  // Only the plain space and the newline above have a length. Tab, carriage return, the no-break
  // space and the ideographic space count as 0, just like a letter.
  for (const char32_t other : {U'\t', U'\r', U'\u00A0', U'\u3000', U'a'}) EXPECT_EQ(util::whitespace_len(other), 0u);
}

}  // namespace
}  // namespace zuda
