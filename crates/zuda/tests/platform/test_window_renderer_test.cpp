/*
 * Opens windows on a test platform and checks which renderer each one gets: a headless one by
 * default, or whatever an installed factory returns. The renderer's size comes from the window's
 * content size in whole device pixels, and the window's draws and sprite atlas are those of its
 * renderer. When the factory fails, opening the window fails with the same error.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zuda/scene/scene.h"
#include "zuda/testing/headless_renderer.h"
#include "zuda/testing/test_platform.h"

namespace zuda::testing {
namespace {

using geometry::DevicePixels;
using geometry::Pixels;

struct Root {
  static constexpr std::string_view type_name = "zuda::testing::Root";
};

platform::PlatformWindowBuilder params(float width, float height) {
  platform::PlatformWindowBuilder params;
  params.bounds = {{Pixels(10), Pixels(20)}, {Pixels(width), Pixels(height)}};
  return params;
}

const windowing::AnyWindowHandle kHandle{{1, 1}, xstd::TypeId::of<Root>()};

TEST(TestWindowRenderer, DrawsWithAHeadlessRendererOfTheContentSize) {
  TestPlatform platform;
  const auto window = platform.open_window(kHandle, params(300, 200.5f)).value();
  auto& renderer = dynamic_cast<HeadlessRenderer&>(platform.windows().front()->renderer());
  // The half pixel goes up: a height of 200.5 gives 201 rows, while 300 stays 300.
  EXPECT_EQ(renderer.drawable_size(), (geometry::Size<DevicePixels>{DevicePixels(300), DevicePixels(201)}));

  scene::Scene scene;
  scene.finish();
  window->draw(scene);
  window->draw(scene);
  EXPECT_EQ(renderer.frames(), 2);
  EXPECT_EQ(window->sprite_atlas(), renderer.sprite_atlas());
  // The callback fails the test if it runs, so the screenshot has to fail before any pixels reach
  // it.
  const auto screenshot = window->screenshot(scene, [](std::span<const std::uint8_t>) -> xstd::Result<void> {
    ADD_FAILURE() << "a headless renderer has no pixels to write";
    return {};
  });
  EXPECT_FALSE(screenshot);
}

TEST(TestWindowRenderer, AFactoryGivesWindowsTheirRenderers) {
  TestPlatform platform;
  std::vector<geometry::Size<DevicePixels>> asked;
  using Made = xstd::Result<std::unique_ptr<platform::Renderer>>;
  platform.set_renderer_factory([&](geometry::Size<DevicePixels> size) -> Made {
    // The size is recorded before the second call fails, so `asked` also holds the 50 × 60 request
    // that made no window.
    asked.push_back(size);
    if (asked.size() == 2) return xstd::fail("no GPU today");
    return std::make_unique<HeadlessRenderer>();
  });
  EXPECT_TRUE(platform.open_window(kHandle, params(40, 30)));
  const auto failed = platform.open_window(kHandle, params(50, 60));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no GPU today");
  EXPECT_EQ(asked, (std::vector<geometry::Size<DevicePixels>>{{DevicePixels(40), DevicePixels(30)},
                                                              {DevicePixels(50), DevicePixels(60)}}));
}

}  // namespace
}  // namespace zuda::testing
