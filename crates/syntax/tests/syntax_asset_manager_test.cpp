// The code font built into the program and its registration with the text
// system. tests/asset_fixture is a small table of its own, built into this
// test executable (see the crate's CMakeLists.txt).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "embedded/fixture_files.h"
#include "syntax/syntax_asset_manager.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/testing/fake_text_system.h"
#include "zuda/testing/test_platform.h"
#include "zuda/text_system/text_system.h"
#include "zuda_text/testing/test_fonts.h"

namespace syntax {
namespace {

using ::testing::ElementsAre;

// The view shares the bytes and is valid as long as they are. Its length is passed explicitly, so
// zero bytes, which font files contain, do not cut it short.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The fake text system, recording each add_fonts call's files.
class RecordingTextSystem final : public zuda::platform::PlatformTextSystem {
 public:
  // One inner list per add_fonts call, in call order, so a test can tell one call with ten files
  // from ten calls with one.
  std::vector<std::vector<zuda::platform::FontFile>> added;

  xstd::Result<void> add_fonts(std::vector<zuda::platform::FontFile> fonts) override {
    // The list is copied before it is moved on to the fake. Copying a borrowed file copies its
    // span, not the font bytes, so the recorded pointers can still be compared with the table's.
    added.push_back(fonts);
    return fake_.add_fonts(std::move(fonts));
  }
  // This and the overrides below hand their arguments to the fake unchanged, so recording does not
  // alter what the application sees.
  std::vector<xstd::SharedString> all_font_names() override { return fake_.all_font_names(); }
  xstd::Result<zuda::font::FontId> font_id(const zuda::font::Font& font) override { return fake_.font_id(font); }
  zuda::font::FontMetrics font_metrics(zuda::font::FontId id) override { return fake_.font_metrics(id); }
  xstd::Result<geometry::Bounds<float>> typographic_bounds(zuda::font::FontId id,
                                                           zuda::gplyph::GlyphId glyph) override {
    return fake_.typographic_bounds(id, glyph);
  }
  xstd::Result<geometry::Size<float>> advance(zuda::font::FontId id, zuda::gplyph::GlyphId glyph) override {
    return fake_.advance(id, glyph);
  }
  std::optional<zuda::gplyph::GlyphId> glyph_for_char(zuda::font::FontId id, char32_t c) override {
    return fake_.glyph_for_char(id, c);
  }
  xstd::Result<geometry::Bounds<geometry::DevicePixels>> glyph_raster_bounds(
      const zuda::gplyph::RenderGlyphParams& params) override {
    return fake_.glyph_raster_bounds(params);
  }
  xstd::Result<zuda::platform::AtlasBitmap> rasterize_glyph(
      const zuda::gplyph::RenderGlyphParams& params,
      geometry::Bounds<geometry::DevicePixels> raster_bounds) override {
    return fake_.rasterize_glyph(params, raster_bounds);
  }
  zuda::line::Line compute_line(const xstd::SharedString& text,
                                std::span<const zuda::line::FontRange> font_runs) override {
    return fake_.compute_line(text, font_runs);
  }
  zuda::line::LinePart compute_line_part(const xstd::SharedString& text,
                                         std::span<const zuda::line::FontRange> font_runs, zuda::line::LineCut from,
                                         std::size_t until) override {
    return fake_.compute_line_part(text, font_runs, from, until);
  }

 private:
  zuda::testing::FakeTextSystem fake_;
};

// Runs `body` with the application of a headless platform whose text system
// is `text_system`.
template <typename F>
void with_app(std::shared_ptr<zuda::platform::PlatformTextSystem> text_system, F&& body) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  // The text system must be in place before the AppManager is created, as the application takes it
  // from the platform. The test keeps its own shared pointer and can inspect the text system after
  // the application is gone.
  platform->set_text_system(std::move(text_system));
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  // The body runs inside update_app while the manager is mutably borrowed, so it should work
  // through the App it is given and not borrow the manager again.
  cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) { body(manager.app()); });
}

// The order is by bytes: "Lilex-Bold.ttf" precedes "Lilex-BoldItalic.ttf" because "." (46) sorts
// before "I" (73).
TEST(SyntaxAssetManager, HoldsTheTenCodeFontFilesSortedByPath) {
  std::vector<std::string_view> paths;
  for (const xstd::EmbeddedFile& file : SyntaxAssetManager::files()) {
    paths.push_back(file.path());
    // The four bytes 0, 1, 0, 0 are the version tag that opens a TrueType file. The explicit
    // length is needed because the literal begins with a zero byte; built from the pointer alone,
    // the view would be empty.
    EXPECT_EQ(as_text(file.bytes().first(4)), std::string_view("\0\1\0\0", 4)) << file.path() << " is TrueType";
  }
  EXPECT_THAT(paths, ElementsAre("fonts/lilex/Lilex-Bold.ttf", "fonts/lilex/Lilex-BoldItalic.ttf",
                                 "fonts/lilex/Lilex-ExtraLight.ttf", "fonts/lilex/Lilex-ExtraLightItalic.ttf",
                                 "fonts/lilex/Lilex-Italic.ttf", "fonts/lilex/Lilex-Medium.ttf",
                                 "fonts/lilex/Lilex-MediumItalic.ttf", "fonts/lilex/Lilex-Regular.ttf",
                                 "fonts/lilex/Lilex-Thin.ttf", "fonts/lilex/Lilex-ThinItalic.ttf"));

  // Backslashes are treated as slashes for the lookup, and the entry found keeps its stored path
  // with slashes.
  const auto bold = SyntaxAssetManager::get("fonts\\lilex\\Lilex-Bold.ttf");
  ASSERT_TRUE(bold) << "a path written with backslashes finds its entry";
  EXPECT_EQ(bold->path(), "fonts/lilex/Lilex-Bold.ttf");
  // Lilex-Bold is first in the sorted table, so equal data pointers show that get returns the
  // embedded bytes themselves and not a copy.
  EXPECT_EQ(bold->bytes().data(), SyntaxAssetManager::files().front().bytes().data()) << "read in place";
  EXPECT_EQ(SyntaxAssetManager::get("fonts/lilex/Lilex-Black.ttf"), std::nullopt);
  // The path has to be complete; leaving off the "fonts/" folder finds nothing.
  EXPECT_EQ(SyntaxAssetManager::get("lilex/Lilex-Bold.ttf"), std::nullopt);
}

// The choice goes by path, not content: the files hold single letters, which are no fonts, yet A
// and B are accepted. LICENSE.txt drops out by its ending and C.ttf by its folder.
TEST(SyntaxAssetManager, RegistersOnlyTheTrueTypeFilesUnderFonts) {
  // The fixture: fonts/lilex/A.ttf, B.ttf and LICENSE.txt, and images/C.ttf.
  const auto fonts = syntax_asset_manager::font_files(testing_assets::fixture_files());
  ASSERT_TRUE(fonts);
  std::vector<std::string_view> texts;
  for (const auto bytes : *fonts) texts.push_back(as_text(bytes));
  EXPECT_THAT(texts, ElementsAre("a", "b"));
}

TEST(SyntaxAssetManager, InitHandsEveryFontToTheTextSystemInOneCallInTableOrder) {
  auto recording = std::make_shared<RecordingTextSystem>();
  std::size_t calls_before = 0;  // the application's text system adds the font zuda carries
  with_app(recording, [&](zuda::app::App& cx) {
    // Counted inside the body, when the application already exists and its own fonts are in, so
    // the difference checked below belongs to init alone.
    calls_before = recording->added.size();
    EXPECT_TRUE(syntax_asset_manager::init(cx));
  });

  ASSERT_EQ(recording->added.size(), calls_before + 1);
  const auto& added = recording->added.back();
  ASSERT_EQ(added.size(), SyntaxAssetManager::files().size());
  // Comparing data pointers index by index checks two things at once: the files arrive in table
  // order, and they are the embedded bytes.
  for (std::size_t i = 0; i < added.size(); ++i) {
    // get_if gives null when the FontFile holds some other alternative, such as bytes it owns.
    const auto* borrowed = std::get_if<std::span<const std::uint8_t>>(&added[i]);
    ASSERT_NE(borrowed, nullptr) << "the bytes are lent from the program image, not copied";
    EXPECT_EQ(borrowed->data(), SyntaxAssetManager::files()[i].bytes().data()) << i;
    EXPECT_EQ(borrowed->size(), SyntaxAssetManager::files()[i].bytes().size()) << i;
  }
}

TEST(SyntaxAssetManager, AfterInitTheCodeFamilyResolvesToEveryRegisteredStyle) {
  // A text system that sees none of the fetched fonts on disk: the faces of
  // Lilex other than the regular one that it carries come from init alone.
  const auto linux_text_system = zuda_text::testing::make_test_text_system(zuda_text::testing::debian_font_paths());
  // Resolves through the application's text system, then asks the platform's for the PostScript
  // name of the face found. That name identifies the exact face, which a font id alone would not
  // show.
  const auto postscript = [&](zuda::app::App& cx, float weight, zuda::font::FontStyle style) {
    return linux_text_system->postscript_name(
        cx.text_system()->resolve_font(zuda_text::testing::font("Lilex", weight, style)));
  };
  with_app(linux_text_system, [&](zuda::app::App& cx) {
    // Asked of the platform, as the application's text system would keep the answer.
    const auto before = linux_text_system->font_id(zuda_text::testing::font("Lilex", 700));
    // Before init the lookup may fail or settle for another face; both are fine, so a failure
    // counts as no name. It just must not find the bold face already, or the check after init
    // would prove nothing.
    EXPECT_NE(before ? linux_text_system->postscript_name(*before) : std::nullopt, "IBMPlexMono-Bold");
    ASSERT_TRUE(syntax_asset_manager::init(cx));
    // The faces carry PostScript names that differ from the family name asked for. The suffix
    // shows the match: weight 700 gives Bold, weight 100 in italic gives ThinItalic, and the
    // regular face at 400 has no suffix.
    EXPECT_EQ(postscript(cx, 700, zuda::font::FontStyle::Normal), "IBMPlexMono-Bold");
    EXPECT_EQ(postscript(cx, 100, zuda::font::FontStyle::Italic), "IBMPlexMono-ThinItalic");
    EXPECT_EQ(postscript(cx, 400, zuda::font::FontStyle::Normal), "IBMPlexMono");
  });
}

}  // namespace
}  // namespace syntax
