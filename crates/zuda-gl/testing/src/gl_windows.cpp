/*
 * Wraps an offscreen GlRenderer so that what a test window draws can be read back.
 * use_gl_renderers installs a factory on the platform, which wraps each renderer it makes in a
 * ShowingRenderer. shown_image later casts the window's renderer back to that type and reads the
 * target that draw rendered to.
 */
#include "zuda_gl/testing/gl_windows.h"

#include <atomic>
#include <string>
#include <utility>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "xlog/xlog.h"
#include "zuda_gl/gl_renderer.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/golden.h"

namespace zuda_gl::testing {
namespace {

// A window's GL renderer that also leaves each presented frame in
// LOMIRA_SCREENSHOT_DIR when that is set.
class ShowingRenderer final : public zuda::platform::Renderer {
 public:
  explicit ShowingRenderer(std::unique_ptr<GlRenderer> renderer) : renderer_(std::move(renderer)) {
    // Shared by all renderers in the process and counted from 1, so a second platform in the same
    // test continues the numbers instead of overwriting files.
    static std::atomic<int> windows = 0;
    number_ = ++windows;
  }

  GlRenderer& gl() { return *renderer_; }

  void draw(const zuda::scene::Scene& scene) override {
    renderer_->draw(scene);
    if (std::getenv("LOMIRA_SCREENSHOT_DIR") == nullptr) return;
    auto shown = renderer_->read_target();
    // The image is only an aid for people, so a failed read or write does not fail the draw.
    if (!shown) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test != nullptr
                                 ? fmt::format("{}.{}-window{}.png", test->test_suite_name(), test->name(), number_)
                                 : fmt::format("window{}.png", number_);
    if (auto wrote = write_png_file(*shown, image_output_dir(".") / name); !wrote) {
      XLOG_WARN("{}", wrote.error().report());
    }
  }
  void update_drawable_size(geometry::Size<geometry::DevicePixels> size) override {
    renderer_->update_drawable_size(size);
  }
  std::shared_ptr<zuda::platform::PlatformAtlas> sprite_atlas() override { return renderer_->sprite_atlas(); }
  xstd::Result<void> screenshot(const zuda::scene::Scene& scene, zuda::platform::ByteWriter writer) override {
    return renderer_->screenshot(scene, std::move(writer));
  }

 private:
  std::unique_ptr<GlRenderer> renderer_;
  int number_ = 0;
};

}  // namespace

void use_gl_renderers(zuda::testing::TestPlatform& platform) {
  using Made = xstd::Result<std::unique_ptr<zuda::platform::Renderer>>;
  // The store is made once, here, and kept by the factory, which is how the platform's windows
  // come to share it.
  platform.set_renderer_factory(
      [store = create_instance_buffer_store(test_device())](geometry::Size<geometry::DevicePixels> size) -> Made {
        auto renderer = XTRY(GlRenderer::offscreen(test_device(), store, {.drawable_size = size}));
        return std::make_unique<ShowingRenderer>(std::move(renderer));
      });
}

xstd::Result<RgbaImage> shown_image(zuda::testing::TestWindow& window) {
  // The cast gives null for a renderer of another type, which is reported as an error.
  auto* showing = dynamic_cast<ShowingRenderer*>(&window.renderer());
  if (showing == nullptr) return xstd::fail("the window has no GL renderer (use_gl_renderers)");
  return showing->gl().read_target();
}

}  // namespace zuda_gl::testing
