/*
 * Checks the ten animation frames, the mapping from a progress value to a frame index, and the
 * value a new status entity starts with. Frames are compared as code points against one UTF-32
 * string, and the progress table covers the edges of a turn as well as values outside it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "../popper/popper_test_support.h"
#include "headless/async_dots/async_dots.h"
#include "headless/async_status/async_status.h"
#include "zuda/app/app_manager.h"

namespace headless::tests {
namespace {

using async_dots::async_dots_frame;
using async_dots::kAsyncDotsFrames;

TEST(AsyncDotsFrames, TenBraillePatternsInTurnOrder) {
  const std::u32string expected = U"\u280B\u2819\u2839\u2838\u283C\u2834\u2826\u2827\u2807\u280F";
  ASSERT_EQ(kAsyncDotsFrames.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string_view frame = kAsyncDotsFrames[i];
    ASSERT_EQ(frame.size(), 3u) << i;
    const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(frame[k])); };
    // Joins the 4, 6 and 6 payload bits of a three-byte UTF-8 sequence: E2 A0 8B gives 0x2000 |
    // 0x800 | 0x0B, which is U+280B.
    const char32_t decoded = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    EXPECT_EQ(decoded, expected[i]) << i;
  }
}

TEST(AsyncDotsFrames, ProgressPicksATenthOfATurn) {
  struct Case {
    float p;
    std::size_t frame;
  };
  // Progress outside 0 to 1 must still give a valid index: 1.05 wraps to frame 0, and -0.3 and NaN
  // also land there.
  for (const Case& c : {Case{0.0f, 0}, Case{0.099f, 0}, Case{0.1f, 1}, Case{0.5f, 5}, Case{0.999f, 9},
                        Case{1.0f, 0}, Case{1.05f, 0}, Case{-0.3f, 0}, Case{std::nanf(""), 0},
                        Case{std::numeric_limits<float>::infinity(), 5}}) {
    EXPECT_EQ(async_dots_frame(c.p), c.frame) << c.p;
  }
}

TEST(AsyncStatus, ANewStatusIsIdle) {
  zuda::app::AppManager manager;
  const auto status = async_status::async_status_entity(manager.app());
  EXPECT_EQ(status.read(manager.app()), async_status::AsyncStatus::Idle);
  EXPECT_EQ(static_cast<int>(async_status::AsyncStatus::Done), 2);
}

}  // namespace
}  // namespace headless::tests
