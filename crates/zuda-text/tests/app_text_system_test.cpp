// The application's TextSystem over the Linux text system.

#include <gtest/gtest.h>

#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/text_system/text_system.h"
#include "zuda_text/testing/test_fonts.h"

namespace zuda_text {
namespace {

using testing::font;

TEST(AppTextSystem, TheAppsTextSystemIsThePlatformsAndResolvesTheInterfaceFont) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  // Must come before the AppManager is created, since only applications made afterwards get this
  // text system.
  const auto linux_text_system = testing::use_linux_text_system(*platform);
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
    const auto& text_system = manager.app().text_system();
    // Comparing shared pointers compares addresses: the app must hold this very object, not one
    // that merely behaves alike.
    EXPECT_EQ(text_system->platform_text_system(), linux_text_system);
    // The id came from the app's TextSystem but is looked up in the platform's, so this also
    // checks that both use the same ids.
    EXPECT_EQ(linux_text_system->postscript_name(text_system->resolve_font(font(".SystemUIFont"))), "IBMPlexSans");
  });
}

TEST(AppTextSystem, WithoutAnyFallbackFamilyTheBuiltInMonospacedFontAnswers) {
  // A machine with no fonts at all: only the font zuda carries.
  auto platform = std::make_shared<LinuxTextSystem>(FontSources{.font_paths = std::vector<std::filesystem::path>{},
                                                                .cache_dir = std::nullopt});
  zuda::text_system::TextSystem text_system(platform);
  const auto id = text_system.resolve_font(font("No Such Sans"));
  // The platform system alone would report an unknown family as an error; the TextSystem above it
  // turns that into a usable font.
  EXPECT_EQ(platform->postscript_name(id), "IBMPlexMono");
  // A second missing family gets the same id, so both end at one face.
  EXPECT_EQ(text_system.resolve_font(font("Helvetica")), id);
}

}  // namespace
}  // namespace zuda_text
