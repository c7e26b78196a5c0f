// A window whose pixels the platform puts there itself: the renderer hands it
// only what each frame changed, and starts whole again after a frame that
// did not reach it (what the window shows is unknown then).

#include "zuda_gl/window_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "gl_support.h"
#include "zuda_gl/gl_renderer.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_gl {
namespace {

using Area = geometry::Bounds<geometry::DevicePixels>;

// What the window was asked to show, frame by frame; the next show() fails
// while `failures` is above 0.
struct Shown {
  // One entry per show() call, the failing ones included.
  std::vector<std::vector<Area>> frames;
  int failures = 0;
};

class FakeWindow final : public WindowPixels {
 public:
  // Shared with the test, which goes on reading and setting it after the renderer has taken over
  // the window.
  explicit FakeWindow(std::shared_ptr<Shown> shown) : shown_(std::move(shown)) {}

  xstd::Result<std::span<std::uint8_t>> frame_memory(geometry::Size<geometry::DevicePixels> size) override {
    // Four bytes per pixel. With an unchanged size the resize keeps the contents, so the memory
    // still holds the previous frame when only part of it is redrawn.
    memory_.resize(static_cast<std::size_t>(size.width.value) * static_cast<std::size_t>(size.height.value) * 4);
    return std::span(memory_);
  }
  xstd::Result<void> show(std::span<const Area> areas) override {
    // Copied, because the span is only borrowed, and recorded before the failure check so that a
    // frame which never arrives still counts.
    shown_->frames.emplace_back(areas.begin(), areas.end());
    if (shown_->failures > 0) {
      --shown_->failures;
      return xstd::fail("the window went away");
    }
    return {};
  }

 private:
  std::shared_ptr<Shown> shown_;
  std::vector<std::uint8_t> memory_;
};

zuda::scene::Scene page_with_square(float x) {
  return finished({testing::solid_quad(testing::rect(0, 0, 256, 192), testing::rgba(0.9f, 0.9f, 0.9f)),
                   testing::solid_quad(testing::rect(x, 20, 16, 16), testing::rgba(1, 0, 0))});
}

// Adds the areas up without looking for overlaps: pixels in two areas count twice.
std::int64_t covered(const std::vector<Area>& areas) {
  std::int64_t pixels = 0;
  for (const Area& area : areas) pixels += std::int64_t{area.size.width.value} * area.size.height.value;
  return pixels;
}

TEST(WindowPixels, OnlyWhatChangedIsShownUnlessTheFrameBeforeDidNotReachTheWindow) {
  auto device = testing::test_device();
  auto shown = std::make_shared<Shown>();
  auto renderer = GlRenderer::for_window_pixels(device, create_instance_buffer_store(device),
                                                std::make_unique<FakeWindow>(shown),
                                                {.drawable_size = device_size(256, 192), .opaque = true});
  ASSERT_TRUE(renderer) << renderer.error().report();
  constexpr std::int64_t kWhole = 256 * 192;

  // `whole` is what is expected of the step's own frame; a failed show has its effect on the step
  // after it.
  struct Step {
    const char* label;
    float square_at;
    bool show_fails;
    bool whole;
  };
  // The third step is still handed over in part, as the renderer learns of the failure only from
  // that call. The fourth must then cover everything, and the fifth is partial again.
  const Step steps[] = {
      {"the first frame", 10, false, true},
      {"the square moves", 40, false, false},
      {"it moves, and the window is gone for that frame", 70, true, false},
      {"it moves after a frame that was not shown", 100, false, true},
      {"it moves again", 130, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    // Set before drawing, and used up by the one show() of this step, so the next step starts
    // without failures.
    shown->failures = step.show_fails ? 1 : 0;
    // The present may end after draw() returns, so the loop below waits for it before the recorded
    // frames are read.
    const std::size_t before = shown->frames.size();
    (*renderer)->draw(page_with_square(step.square_at));
    while ((*renderer)->present_pending()) std::this_thread::yield();
    ASSERT_EQ(shown->frames.size(), before + 1);
    if (step.whole) {
      EXPECT_EQ(covered(shown->frames.back()), kWhole);
    } else {
      // A quarter is 12288 pixels. The square's old and new places take 2 × 256 = 512, which
      // leaves ample room for areas rounded outwards.
      EXPECT_LT(covered(shown->frames.back()), kWhole / 4);
    }
  }
}

}  // namespace
}  // namespace zuda_gl
