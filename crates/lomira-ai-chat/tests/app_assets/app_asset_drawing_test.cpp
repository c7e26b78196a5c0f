// Icons and fonts as the application uses them: icon files rasterised
// through the application's asset source, icon elements drawn in a window,
// and the fonts registered at start-up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai_icons/icon.h"
#include "ai_icons/icon_element.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lucide_icons/icon.h"
#include "lucide_icons/icon_element.h"
#include "radix_icons/icon.h"
#include "radix_icons/icon_element.h"
#include "tabler_icons/icon.h"
#include "tabler_icons/icon_element.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/components/div.h"
#include "zuda/element/parental.h"
#include "zuda/svg/svg_renderer.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/text_system/text_system.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ai_chat {
namespace {

using geometry::px;

// Covers at least one pixel of a 16 by 16 mask.
bool draws_at_16(const zuda::svg::SvgRenderer& renderer, const std::string& path) {
  // The rendering can come back without a mask at two levels, the outer result and the value
  // inside it. Both are tested before the alpha bytes are read, and either one counts as not
  // drawn.
  const auto mask = renderer.render({xstd::SharedString(path), {geometry::DevicePixels(16), geometry::DevicePixels(16)}});
  if (!mask || !*mask) return false;
  // A mask that exists but is wholly transparent also gives false, so a file that parses and
  // paints nothing at this size fails like a missing one.
  return std::ranges::any_of((*mask)->alpha, [](std::uint8_t alpha) { return alpha != 0; });
}

TEST(AppIcons, EveryAiIconAndASampleOfTablerAndRadixIconsRasterise) {
  const zuda::svg::SvgRenderer renderer(std::make_shared<AppAssetManager>());
  // The cast turns each number below kIconCount into an icon, so the enum has to run from 0
  // without gaps for the loop to reach the whole set. EXPECT rather than ASSERT lets the loop go
  // on after a bad icon, and the streamed path names it.
  for (std::size_t n = 0; n < ai_icons::kIconCount; ++n) {
    const auto icon = static_cast<ai_icons::Icon>(n);
    EXPECT_TRUE(draws_at_16(renderer, ai_icons::path(icon))) << ai_icons::path(icon);
  }
  for (const tabler_icons::Icon icon : {tabler_icons::Icon::AB2, tabler_icons::Icon::Ai, tabler_icons::Icon::Check,
                                        tabler_icons::Icon::StarFilled, tabler_icons::Icon::GhostFilled,
                                        tabler_icons::Icon::X, tabler_icons::Icon::Zzz}) {
    EXPECT_TRUE(draws_at_16(renderer, tabler_icons::path(icon))) << tabler_icons::path(icon);
  }
  for (const radix_icons::Icon icon : {radix_icons::Icon::Check, radix_icons::Icon::ChevronDown,
                                       radix_icons::Icon::Copy, radix_icons::Icon::Cross1}) {
    EXPECT_TRUE(draws_at_16(renderer, radix_icons::path(icon))) << radix_icons::path(icon);
  }
  // This path is written out by hand because the file belongs to none of the icon sets and has no
  // enum value to derive it from.
  EXPECT_TRUE(draws_at_16(renderer, "icons/app-icon-light.svg"));
}

// A window over the application's asset source whose root renders `build`.
struct IconView {
  static constexpr std::string_view type_name = "lomira_ai_chat::tests::IconView";
  // Called again on each render, so every frame gets a newly built tree. What it captures has to
  // live as long as the view, which is why draw captures the icon by value.
  std::function<zuda::components::Div()> build;
  zuda::components::Div render(zuda::window::Window&, zuda::entity::Context<IconView>&) { return build(); }
};

// One application that can draw several icons in turn. Each draw opens a window of its own and
// counts only that window's scene, so the numbers of one call are not mixed with those of an
// earlier one.
struct IconWindow {
  std::shared_ptr<zuda::app::AppCell> cell = zuda::app::AppManager::create(
      std::make_shared<AppAssetManager>(), std::make_shared<zuda::testing::TestPlatform>());

  // Draws one frame of a 16 px text box holding `icon`, then a 10 px box;
  // returns the frame's monochrome sprites and quads.
  template <typename Icon>
  std::pair<std::size_t, std::size_t> draw(Icon icon) {
    // The borrow of the cell is a temporary that ends with this statement. Opening the window and
    // drawing it are therefore two separate borrows, with only the handle carried from one to the
    // other.
    auto handle = cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
      return *manager.new_window(zuda::window::window_builder([icon](zuda::window::Window&, zuda::app::App&) {
        return IconView{[icon] {
          zuda::components::Div box = zuda::testing::sized_box(200, 100);
          zuda::style::TextStyleRefinement text;
          text.font_size = geometry::AbsoluteLength(px(16));
          box.style().text = text;
          // The black box is a sibling placed after the icon. Its single quad shows that the rest
          // of the tree was painted, whatever became of the icon.
          return std::move(box).child(icon).child(zuda::testing::box_at(100, 50, 10, 10).bg(color::black()));
        }};
      }));
    });
    return *cell->borrow_mut()->update_window(handle, [](zuda::window::Window& window, zuda::app::App& app) {
      window.refresh();
      window.draw(app);
      // The scene is read after the draw and only by reference, so the two counts are taken here,
      // inside the update, and returned as plain numbers.
      const auto& scene = window.rendered_frame().scene;
      return std::pair{scene.monochrome_sprites().size(), scene.quads().size()};
    });
  }
};

TEST(IconElements, AnIconOfASetWithFilesDrawsOneSprite) {
  IconWindow window;
  // The pair reads as sprites, then quads: one sprite from the icon and one quad from the black
  // box beside it.
  EXPECT_EQ(window.draw(tabler_icons::Icon::Settings), (std::pair<std::size_t, std::size_t>{1, 1}));
  EXPECT_EQ(window.draw(radix_icons::Icon::Check), (std::pair<std::size_t, std::size_t>{1, 1}));
  EXPECT_EQ(window.draw(ai_icons::Icon::XAi), (std::pair<std::size_t, std::size_t>{1, 1}));
}

TEST(IconElements, ALucideIconLogsTheMissingAssetDrawsNothingAndTheFramePaints) {
  IconWindow window;
  // The capture has to exist before the draw, since that is when the error is logged.
  xlog::testing::LogCapture capture;
  // No sprite, but still the box's quad: the missing file costs the icon alone and not the
  // elements after it.
  EXPECT_EQ(window.draw(lucide_icons::Icon::ChevronDown), (std::pair<std::size_t, std::size_t>{0, 1}));
  EXPECT_THAT(capture.messages(xlog::Level::Error),
              ::testing::Contains(::testing::HasSubstr("could not find asset at path \"lucide-icons/chevron-down.svg\"")));
}

// The real text system, counting the fonts of each add_fonts call.
class CountingTextSystem final : public zuda::platform::PlatformTextSystem {
 public:
  explicit CountingTextSystem(std::shared_ptr<zuda::platform::PlatformTextSystem> inner) : inner_(std::move(inner)) {}
  // One entry per add_fonts call, in call order, holding the number of files passed. A call that
  // the inner system rejects is listed too, because the entry is made before forwarding.
  std::vector<std::size_t> added;

  xstd::Result<void> add_fonts(std::vector<zuda::platform::FontFile> fonts) override {
    // The size has to be taken before the next line moves the vector away.
    added.push_back(fonts.size());
    return inner_->add_fonts(std::move(fonts));
  }
  // This override and those below only forward. Font ids reach the caller exactly as the inner
  // system issued them, so a test may take an id obtained through this wrapper and ask the inner
  // system about it.
  std::vector<xstd::SharedString> all_font_names() override { return inner_->all_font_names(); }
  xstd::Result<zuda::font::FontId> font_id(const zuda::font::Font& font) override { return inner_->font_id(font); }
  zuda::font::FontMetrics font_metrics(zuda::font::FontId id) override { return inner_->font_metrics(id); }
  xstd::Result<geometry::Bounds<float>> typographic_bounds(zuda::font::FontId id,
                                                           zuda::gplyph::GlyphId glyph) override {
    return inner_->typographic_bounds(id, glyph);
  }
  xstd::Result<geometry::Size<float>> advance(zuda::font::FontId id, zuda::gplyph::GlyphId glyph) override {
    return inner_->advance(id, glyph);
  }
  std::optional<zuda::gplyph::GlyphId> glyph_for_char(zuda::font::FontId id, char32_t c) override {
    return inner_->glyph_for_char(id, c);
  }
  xstd::Result<geometry::Bounds<geometry::DevicePixels>> glyph_raster_bounds(
      const zuda::gplyph::RenderGlyphParams& params) override {
    return inner_->glyph_raster_bounds(params);
  }
  xstd::Result<zuda::platform::AtlasBitmap> rasterize_glyph(
      const zuda::gplyph::RenderGlyphParams& params,
      geometry::Bounds<geometry::DevicePixels> raster_bounds) override {
    return inner_->rasterize_glyph(params, raster_bounds);
  }
  zuda::line::Line compute_line(const xstd::SharedString& text,
                                std::span<const zuda::line::FontRange> font_runs) override {
    return inner_->compute_line(text, font_runs);
  }
  zuda::line::LinePart compute_line_part(const xstd::SharedString& text,
                                         std::span<const zuda::line::FontRange> font_runs, zuda::line::LineCut from,
                                         std::size_t until) override {
    return inner_->compute_line_part(text, font_runs, from, until);
  }

 private:
  std::shared_ptr<zuda::platform::PlatformTextSystem> inner_;
};

TEST(AppAssetManager, InitRegistersTheNineteenFontsInOneCallAndTheirFamiliesResolve) {
  // A text system that sees none of the fetched fonts on disk.
  const auto linux_text_system = zuda_text::testing::make_test_text_system(zuda_text::testing::debian_font_paths());
  const auto counting = std::make_shared<CountingTextSystem>(linux_text_system);
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  // The wrapper is installed before the application is created on this platform, so the
  // application starts with the counting text system already in place.
  platform->set_text_system(counting);
  auto cell = zuda::app::AppManager::create(std::make_shared<AppAssetManager>(), platform);
  cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
    zuda::app::App& cx = manager.app();
    // Resolves the font through the application's text system, then asks the inner one for the
    // PostScript name of the resulting id. The name tells which face was really chosen, not merely
    // that some font was found.
    const auto face = [&](std::string_view family, float weight = 400,
                          zuda::font::FontStyle style = zuda::font::FontStyle::Normal) {
      return linux_text_system->postscript_name(
          cx.text_system()->resolve_font(zuda_text::testing::font(family, weight, style)));
    };
    const auto before = linux_text_system->font_id(zuda_text::testing::font("Lora"));
    EXPECT_FALSE(before) << "Lora is not installed: only init brings it";

    // Calls made before init are left out by position: had there been two, the check below would
    // start at index 2 and see only what init added.
    const std::size_t calls_before = counting->added.size();
    // ASSERT_TRUE returns from this lambda only, which must return void for it to compile. If init
    // fails, the checks below are skipped.
    ASSERT_TRUE(app_asset_manager::init(cx));
    // Exactly one element is allowed, so the same nineteen fonts split over two calls, say 10 and
    // 9, would fail as surely as a wrong total.
    EXPECT_THAT(std::vector(counting->added.begin() + calls_before, counting->added.end()), ::testing::ElementsAre(19u));
    EXPECT_EQ(face("IBM Plex Sans"), "IBMPlexSans");
    // Asking for other weights and styles shows that those faces were registered too: if 700
    // resolved to the regular face, the name would be IBMPlexSans without the suffix.
    EXPECT_EQ(face("IBM Plex Sans", 700), "IBMPlexSans-Bold");
    EXPECT_EQ(face("IBM Plex Sans", 400, zuda::font::FontStyle::Italic), "IBMPlexSans-Italic");
    EXPECT_EQ(face("IBM Plex Serif"), "IBMPlexSerif-Regular");
    EXPECT_EQ(face("IBM Plex Serif", 300), "IBMPlexSerif-Light");
    EXPECT_EQ(face("Lora"), "Lora-Regular");
    EXPECT_EQ(face("Lora", 600), "Lora-SemiBold");
    // The application's own family name must lead to the same face as IBM Plex Sans at weight 400.
    EXPECT_EQ(face(".LomiraSans"), "IBMPlexSans");
  });
}

}  // namespace
}  // namespace lomira_ai_chat
