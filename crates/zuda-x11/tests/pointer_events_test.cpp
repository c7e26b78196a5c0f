/*
 * Checks, without an X server, how raw X button numbers and state masks translate into buttons,
 * wheel lines and modifiers, and how ClickCounter groups presses into multiple clicks. The
 * translations are plain tables of independent cases. The click table is one sequence fed to a
 * single counter, so the rows depend on their order.
 */
#include "pointer_events.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "click_counter.h"

namespace zuda_x11 {
namespace {

using zuda::mouse::MouseButton;
using Lines = zuda::mouse::ScrollDelta::Lines;

// A number yields a button, a wheel step or neither, never both: 4 and 6 are positive steps, 5 and
// 7 negative ones, and 0, 10 and 255 give nothing.
TEST(PointerEvents, ButtonNumbersNameButtonsOrWheelLinesOrNothing) {
  const struct {
    std::uint32_t button;
    std::optional<MouseButton> mouse;
    std::optional<Lines> wheel;
  } cases[] = {
      {1, MouseButton::Left, std::nullopt},   {2, MouseButton::Middle, std::nullopt},
      {3, MouseButton::Right, std::nullopt},  {8, MouseButton::Back, std::nullopt},
      {9, MouseButton::Forward, std::nullopt}, {4, std::nullopt, Lines{0, 1}},
      {5, std::nullopt, Lines{0, -1}},        {6, std::nullopt, Lines{1, 0}},
      {7, std::nullopt, Lines{-1, 0}},        {0, std::nullopt, std::nullopt},
      {10, std::nullopt, std::nullopt},       {255, std::nullopt, std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.button);
    EXPECT_EQ(mouse_button(each.button), each.mouse);
    EXPECT_EQ(wheel_lines(each.button), each.wheel);
  }
}

TEST(PointerEvents, TheStateMaskGivesModifiersAndTheHeldButton) {
  using zuda::keyboard::Modifiers;
  // Held as plain integers, so that or-ing them with the modifier masks below does not mix two
  // enum types.
  constexpr std::uint32_t kButton1 = XCB_BUTTON_MASK_1;
  constexpr std::uint32_t kButton2 = XCB_BUTTON_MASK_2;
  constexpr std::uint32_t kButton3 = XCB_BUTTON_MASK_3;
  const struct {
    std::uint32_t state;
    Modifiers modifiers;
    // When several buttons are down one is reported: left comes before right, and right before
    // middle.
    std::optional<MouseButton> held;
  } cases[] = {
      {0, {}, std::nullopt},
      {XCB_MOD_MASK_CONTROL | kButton1, {.control = true}, MouseButton::Left},
      {XCB_MOD_MASK_1 | kButton2, {.alt = true}, MouseButton::Middle},
      {XCB_MOD_MASK_SHIFT | kButton3, {.shift = true}, MouseButton::Right},
      // Super is the platform modifier; NumLock (Mod2) and Caps Lock are no modifiers here.
      {XCB_MOD_MASK_4 | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK, {.platform = true}, std::nullopt},
      {kButton3 | kButton1, {}, MouseButton::Left},
      {kButton3 | kButton2, {}, MouseButton::Right},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.state);
    EXPECT_EQ(modifiers_of(each.state), each.modifiers);
    EXPECT_EQ(held_button(each.state), each.held);
  }
}

// Time and distance count from the previous press. 1200 to 1700 is 500 ms and continues the run,
// 1700 to 2201 is 501 ms and restarts it. A move of 4 px passes, while (12, 8) to (15, 11) is
// about 4.24 px and fails, though each axis moved only 3. A press of another button also ends the
// run. Across the wrap, unsigned subtraction gives 0x10 - 0xffffff00 = 0x110, or 272 ms.
TEST(ClickCounter, CountsPressesOfOneButtonCloseInTimeAndPlace) {
  const struct {
    const char* label;
    MouseButton button;
    float x;
    float y;
    std::uint32_t time;
    std::size_t count;
  } presses[] = {
      {"first", MouseButton::Left, 10, 10, 1000, 1},
      {"double", MouseButton::Left, 10, 10, 1200, 2},
      {"triple, 4 px away", MouseButton::Left, 14, 10, 1700, 3},
      {"too late", MouseButton::Left, 14, 10, 2201, 1},
      {"in time", MouseButton::Left, 12, 8, 2300, 2},
      {"too far", MouseButton::Left, 15, 11, 2400, 1},
      {"other button", MouseButton::Right, 15, 11, 2450, 1},
      {"left again after right", MouseButton::Left, 15, 11, 2500, 1},
      // The server's clock wraps around.
      {"before the wrap", MouseButton::Middle, 0, 0, 0xffffff00u, 1},
      {"after the wrap", MouseButton::Middle, 0, 0, 0x00000010u, 2},
  };
  ClickCounter counter;
  for (const auto& each : presses) {
    SCOPED_TRACE(each.label);
    EXPECT_EQ(counter.press(each.button, {geometry::px(each.x), geometry::px(each.y)}, each.time), each.count);
  }
  // A release reports the count of the press it belongs to: the latest left and right presses
  // counted 1, the latest middle press 2.
  EXPECT_EQ(counter.release(MouseButton::Left), 1u);
  EXPECT_EQ(counter.release(MouseButton::Middle), 2u);
  EXPECT_EQ(counter.release(MouseButton::Right), 1u);
  EXPECT_EQ(counter.release(MouseButton::Back), 1u) << "a release without a press counts one";
}

}  // namespace
}  // namespace zuda_x11
