#include "zuda_text/linux_text_system.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "face.h"
#include "font_matching.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/log_capture.h"
#include "xlog/testing/scoped_env.h"
#include "zuda/line/lazy_line_box_state.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_box_state_cache.h"
#include "zuda/testing/shown_glyphs.h"
#include "zuda_text/testing/test_fonts.h"

namespace zuda_text {
namespace {

using geometry::DevicePixels;
using geometry::Pixels;
using ::testing::Contains;
using ::testing::Each;
using ::testing::Eq;
using ::testing::Not;
using zuda::font::Font;
using zuda::font::FontId;
using zuda::font::FontStyle;
using zuda::font::FontWeight;
using zuda::gplyph::GlyphId;
using zuda::gplyph::RenderGlyphParams;
using zuda::line::GlyphRun;
using testing::font;

// A text system that sees Debian's fonts, with the bundled ones added as
// the application adds them.
std::shared_ptr<LinuxTextSystem> system_with_bundled_fonts() {
  auto system = testing::make_test_text_system(testing::debian_font_paths());
  EXPECT_TRUE(system->add_fonts(testing::bundled_font_files()).has_value());
  return system;
}

std::string postscript_name(LinuxTextSystem& system, const Font& request) {
  const auto id = system.font_id(request);
  if (!id) return "error: " + id.error().message();
  return system.postscript_name(*id).value_or("?");
}

std::vector<GlyphRun> runs_of(const zuda::line::Line& line) {
  std::vector<GlyphRun> runs;
  for (const auto& item : line.items) runs.push_back(std::get<GlyphRun>(item));
  return runs;
}

TEST(LinuxTextSystemFonts, AliasesAndFamiliesResolveToTheirFaces) {
  auto system = system_with_bundled_fonts();
  const struct {
    std::string_view family;
    std::string_view postscript_name;
  } cases[] = {
      {".LomiraSans", "IBMPlexSans"},   {".SystemUIFont", "IBMPlexSans"},  {"IBM Plex Sans", "IBMPlexSans"},
      {".LomiraMono", "IBMPlexMono"},   {"Lilex", "IBMPlexMono"},          {"Ruz Plex Mono", "IBMPlexMono"},
      {"IBM Plex Mono", "IBMPlexMono"}, {"DejaVu Sans", "DejaVuSans"},     {"DejaVu Sans Mono", "DejaVuSansMono"},
  };
  for (const auto& c : cases) EXPECT_EQ(postscript_name(*system, font(c.family)), c.postscript_name) << c.family;
}

TEST(LinuxTextSystemFonts, AnUnknownFamilyIsAnErrorNeverASubstitute) {
  auto system = testing::make_test_text_system();
  for (int i = 0; i < 2; ++i) {
    const auto id = system->font_id(font("No Such Sans"));
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().message(), "no font family named \"No Such Sans\"");
  }
}

TEST(LinuxTextSystemFonts, AFamilyAskedForBeforeAddFontsIsFoundAfterIt) {
  auto system = testing::make_test_text_system(testing::debian_font_paths());
  EXPECT_FALSE(system->font_id(font("IBM Plex Sans")).has_value());
  EXPECT_FALSE(system->font_id(font("Lilex", 700)).has_value());

  ASSERT_TRUE(system->add_fonts(testing::bundled_font_files()).has_value());
  EXPECT_EQ(postscript_name(*system, font("IBM Plex Sans")), "IBMPlexSans");
  EXPECT_EQ(postscript_name(*system, font("Lilex", 700)), "IBMPlexMono-Bold");
}

TEST(LinuxTextSystemFonts, AddedFontsReplaceWhatAFamilyResolvedToBefore) {
  // DejaVu Sans resolves from the installed fonts, then a file of the same
  // family is added: requests settled before must see the added face.
  auto system = testing::make_test_text_system(testing::debian_font_paths());
  const auto installed = system->font_id(font("DejaVu Sans"));
  ASSERT_TRUE(installed.has_value());
  std::vector<zuda::platform::FontFile> files;
  files.emplace_back(testing::read_bundled_font("ibm-plex-sans/IBMPlexSans-Regular.ttf"));
  ASSERT_TRUE(system->add_fonts(std::move(files)).has_value());
  const auto after = system->font_id(font("DejaVu Sans"));
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after, *installed);  // not an added family: settled as before
  EXPECT_EQ(postscript_name(*system, font("IBM Plex Sans", 700)), "IBMPlexSans");
}

TEST(LinuxTextSystemFonts, InvalidBytesAddNothing) {
  auto system = testing::make_test_text_system(testing::debian_font_paths());
  static constexpr std::uint8_t kGarbage[] = {0, 1, 0, 0, 'n', 'o', 't', 'a', 'f', 'o', 'n', 't'};
  std::vector<zuda::platform::FontFile> files;
  files.emplace_back(testing::read_bundled_font("ibm-plex-sans/IBMPlexSans-Regular.ttf"));
  files.emplace_back(std::span<const std::uint8_t>(kGarbage));
  const auto added = system->add_fonts(std::move(files));
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error().message(), "Could not load an embedded font.");
  EXPECT_FALSE(system->font_id(font("IBM Plex Sans")).has_value());
  EXPECT_THAT(system->all_font_names(), Not(Contains(Eq(xstd::SharedString("IBM Plex Sans")))));
}

TEST(LinuxTextSystemFonts, WeightAndStylePickFacesOfOneLoadOfTheFamily) {
  auto system = system_with_bundled_fonts();
  const struct {
    float weight;
    FontStyle style;
    std::string_view postscript_name;
  } cases[] = {
      {400, FontStyle::Normal, "IBMPlexSans"},        {700, FontStyle::Normal, "IBMPlexSans-Bold"},
      {400, FontStyle::Italic, "IBMPlexSans-Italic"}, {700, FontStyle::Oblique, "IBMPlexSans-BoldItalic"},
      {600, FontStyle::Normal, "IBMPlexSans-SmBld"},  {450, FontStyle::Normal, "IBMPlexSans-Medm"},
      {350, FontStyle::Normal, "IBMPlexSans-Light"},  {950, FontStyle::Normal, "IBMPlexSans-Bold"},
  };
  std::vector<FontId> ids;
  for (const auto& c : cases) {
    const auto id = system->font_id(font("IBM Plex Sans", c.weight, c.style));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(system->postscript_name(*id), c.postscript_name) << c.weight;
    ids.push_back(*id);
  }
  // One load of the family's 14 faces answered every request.
  EXPECT_THAT(ids, Each(::testing::Field(&FontId::value, ::testing::Lt(14u))));
  EXPECT_EQ(*system->font_id(font("IBM Plex Sans", 700)), ids[1]);
}

// Faces are listed, and only the one a request picks is opened. The choice
// must be the one made with every face of the family open: the same faces
// (those with an "m"), the same weights and styles, the same order.
TEST(LinuxTextSystemFonts, ListedFacesAreChosenAsIfEveryFaceWereOpen) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  struct OpenFamily {
    std::vector<FaceTraits> traits;
    std::vector<std::string> postscript_names;
  };
  std::map<std::string, OpenFamily> families;
  {
    // In the order the text system sees them: the bundled files as added;
    // then the installed ones, whose families here have no two faces of the
    // same weight and style, so their order cannot matter.
    std::vector<std::vector<std::uint8_t>> files;
    for (auto& file : testing::bundled_font_files()) files.push_back(std::get<std::vector<std::uint8_t>>(file));
    for (const auto& path : testing::debian_font_paths()) {
      std::ifstream in(path, std::ios::binary);
      files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::unique_ptr<Face>> faces;
    for (const auto& bytes : files) {
      auto face = Face::open(library, FontBytes{{}, bytes}, 0);
      ASSERT_TRUE(face.has_value());
      if ((*face)->glyph_index(U'm') == 0) continue;
      OpenFamily& family = families[(*face)->info().family];
      family.traits.push_back({(*face)->info().weight, (*face)->info().style});
      family.postscript_names.push_back((*face)->info().postscript_name);
    }
  }
  FT_Done_FreeType(library);
  ASSERT_THAT(families, ::testing::SizeIs(4));  // IBM Plex Sans and Mono, DejaVu Sans and Sans Mono

  auto system = system_with_bundled_fonts();
  for (const auto& [name, family] : families) {
    for (const FontStyle style : {FontStyle::Normal, FontStyle::Italic, FontStyle::Oblique}) {
      for (float weight = 50.0f; weight <= 1000.0f; weight += 50.0f) {
        const auto chosen = match_face(family.traits, FontWeight{weight}, style);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(postscript_name(*system, font(name, weight, style)), family.postscript_names[*chosen])
            << name << " " << weight << " " << static_cast<int>(style);
      }
    }
  }
}

TEST(LinuxTextSystemFonts, AFamilyWithoutAnMIsSkippedWithAWarningAndNotReloaded) {
  auto system = testing::make_test_text_system();
  xlog::testing::LogCapture capture;
  for (int i = 0; i < 2; ++i) {
    const auto id = system->font_id(font("Noto Color Emoji"));
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().message(), "no font found");
  }
  EXPECT_EQ(capture.messages(xlog::Level::Warn),
            std::vector<std::string>{"font 'Noto Color Emoji' has no 'm' character and was not loaded"});
}

TEST(LinuxTextSystemFonts, MetricsAreInDesignUnits) {
  auto system = system_with_bundled_fonts();
  const FontId id = *system->font_id(font("IBM Plex Sans"));
  const auto metrics = system->font_metrics(id);
  EXPECT_EQ(metrics.units_per_em, 1000u);
  EXPECT_GT(metrics.ascent, 0.0f);
  EXPECT_LT(metrics.descent, 0.0f);
  EXPECT_GT(metrics.cap_height, metrics.x_height);

  const GlyphId m = *system->glyph_for_char(id, U'm');
  const GlyphId i = *system->glyph_for_char(id, U'i');
  EXPECT_GT(system->advance(id, m)->width, system->advance(id, i)->width);
  const auto box = *system->typographic_bounds(id, GlyphId{*system->glyph_for_char(id, U'H')});
  EXPECT_FLOAT_EQ(box.origin.y, 0.0f);  // on the baseline
  EXPECT_FLOAT_EQ(box.size.height, metrics.cap_height);
  EXPECT_FALSE(system->glyph_for_char(id, U'\U0010FFFD').has_value());
  EXPECT_FALSE(system->advance(id, GlyphId{100000}).has_value());
}

// ---- compute_line ----

struct ShapedLine {
  std::string text;
  zuda::line::Line line;
  std::vector<GlyphRun> runs;

  const GlyphRun& run_at(std::size_t byte) const {
    return *std::ranges::find_if(runs, [&](const GlyphRun& run) { return byte >= run.utf8_ix && byte < run.utf8_ix + run.len; });
  }
};

ShapedLine shape(LinuxTextSystem& system, std::string text, std::vector<zuda::line::FontRange> ranges) {
  auto line = system.compute_line(xstd::SharedString(std::string_view(text)), ranges);
  auto runs = runs_of(line);
  return {std::move(text), std::move(line), std::move(runs)};
}

TEST(LinuxTextSystemLine, MixedTextKeepsRunsWhole) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  // "é" (2 bytes), an emoji (4), the "fi" ligature, a character no font has
  // (4) and one only DejaVu Sans has ("⠿", 3).
  const std::string text = "café 🙂 fine \U0010FFFD ⠿!";
  const ShapedLine shaped =
      shape(*system, text, {{.len = text.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});

  std::size_t total = 0;
  Pixels widths;
  for (const GlyphRun& run : shaped.runs) {
    EXPECT_EQ(run.utf8_ix, total) << "runs follow each other";
    total += run.len;
    widths += run.width;
    for (const auto& glyph : run.glyphs) {
      ASSERT_LT(glyph.index, text.size());
      EXPECT_NE(static_cast<unsigned char>(text[glyph.index]) & 0xC0, 0x80) << "a character start";
    }
  }
  EXPECT_EQ(total, text.size());
  EXPECT_NEAR(widths.value, shaped.line.width - shaped.runs.front().x, 1e-3);
  EXPECT_GT(shaped.line.width, 0.0);

  const std::size_t emoji = text.find("🙂");
  const GlyphRun& emoji_run = shaped.run_at(emoji);
  EXPECT_EQ(emoji_run.utf8_ix, emoji);
  EXPECT_EQ(emoji_run.len, 4u);
  EXPECT_TRUE(system->is_emoji(emoji_run.font_id));
  ASSERT_EQ(emoji_run.glyphs.size(), 1u);
  EXPECT_TRUE(emoji_run.glyphs[0].is_emoji);

  // "fi" is one glyph: nothing starts at "i".
  const std::size_t fi = text.find("fi");
  const auto& sans_run = shaped.run_at(fi);
  EXPECT_EQ(system->postscript_name(sans_run.font_id), "IBMPlexSans");
  EXPECT_TRUE(std::ranges::any_of(sans_run.glyphs, [&](const auto& g) { return g.index == fi; }));
  EXPECT_TRUE(std::ranges::none_of(sans_run.glyphs, [&](const auto& g) { return g.index == fi + 1; }));

  // No font has U+10FFFD: the first font's missing-glyph box stays.
  const std::size_t missing = text.find("\U0010FFFD");
  const auto& missing_run = shaped.run_at(missing);
  EXPECT_EQ(missing_run.font_id, sans);
  EXPECT_TRUE(std::ranges::any_of(missing_run.glyphs, [&](const auto& g) { return g.index == missing && g.id.value == 0; }));

  EXPECT_EQ(system->postscript_name(shaped.run_at(text.find("⠿")).font_id), "DejaVuSans");
}

TEST(LinuxTextSystemLine, RunsFollowTheFontRangesAndEndOnWholeCharacters) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const FontId mono = *system->font_id(font("Lilex"));
  // The first range ends in a two-byte character, the second in a ligature.
  const std::string text = "aé fi";
  const ShapedLine shaped = shape(*system, text,
                                  {{.len = 3, .font_id = mono, .font_size = Pixels(16), .line_height = Pixels(20)},
                                   {.len = 3, .font_id = sans, .font_size = Pixels(32), .line_height = Pixels(40)}});
  ASSERT_EQ(shaped.runs.size(), 2u);
  EXPECT_EQ(shaped.runs[0].font_id, mono);
  EXPECT_EQ(shaped.runs[0].len, 3u);
  EXPECT_EQ(shaped.runs[0].line_height, Pixels(20));
  EXPECT_EQ(shaped.runs[1].font_id, sans);
  EXPECT_EQ(shaped.runs[1].utf8_ix, 3u);
  EXPECT_EQ(shaped.runs[1].len, 3u);
  EXPECT_EQ(shaped.runs[1].line_height, Pixels(40));
  EXPECT_EQ(shaped.runs[1].font_size, Pixels(32));
  EXPECT_EQ(shaped.line.line_height, Pixels(40));
}

// A line of hundreds of kilobytes is shaped at its ends only: between them,
// its plain ASCII is set by the font's advances (one glyph per byte, no
// ligature), while a piece holding anything else is shaped and finds its
// fallback font. Either way the runs cover the line byte after byte.
TEST(LinuxTextSystemLine, ALongLineIsShapedAtItsEndsAndSetByAdvancesBetween) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  std::string text;
  while (text.size() < 200 * 1024) text += "a fine office wafer, ";
  const std::size_t braille = 100 * 1024;
  text.replace(braille, 3, "⠿");
  const ShapedLine shaped =
      shape(*system, text, {{.len = text.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});

  std::size_t covered = 0;
  Pixels widths;
  for (const GlyphRun& run : shaped.runs) {
    ASSERT_EQ(run.utf8_ix, covered) << "runs follow each other";
    covered += run.len;
    widths += run.width;
  }
  EXPECT_EQ(covered, text.size());
  EXPECT_NEAR(widths.value, shaped.line.width, 1.0);

  const auto glyph_starts_at = [&](std::size_t byte) {
    return std::ranges::any_of(shaped.run_at(byte).glyphs, [&](const auto& g) { return g.index == byte; });
  };
  const std::size_t first_fi = text.find("fi");
  const std::size_t middle_fi = text.find("fi", 60 * 1024);
  const std::size_t last_fi = text.rfind("fi");
  EXPECT_FALSE(glyph_starts_at(first_fi + 1)) << "the first piece is shaped: \"fi\" is one glyph";
  EXPECT_FALSE(glyph_starts_at(last_fi + 1)) << "the last piece is shaped";
  const GlyphRun& middle = shaped.run_at(middle_fi);
  EXPECT_EQ(middle.font_id, sans);
  EXPECT_EQ(middle.glyphs.size(), middle.len) << "one glyph per byte";
  EXPECT_TRUE(glyph_starts_at(middle_fi + 1));
  EXPECT_EQ(system->postscript_name(shaped.run_at(braille).font_id), "DejaVuSans");

  // Set by advances, a letter is as wide as shaped alone (up to the float
  // pen's rounding this far along the row).
  const ShapedLine alone =
      shape(*system, "w", {{.len = 1, .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});
  const std::size_t w = text.find('w', middle_fi);
  const auto& glyphs = shaped.run_at(w).glyphs;
  const auto at_w = std::ranges::find_if(glyphs, [&](const auto& g) { return g.index == w; });
  ASSERT_NE(at_w, glyphs.end());
  ASSERT_NE(at_w + 1, glyphs.end());
  EXPECT_EQ(at_w->id, alone.runs[0].glyphs[0].id);
  EXPECT_NEAR((at_w + 1)->position.x.value - at_w->position.x.value, alone.line.width, 0.05);
}

// Glyphs keep their advances however far along the row they stand: at
// a size of 2,000 px, half a million letters make a row of some
// 5 × 10^8 pixels, where a float's step is 32 px. Every glyph stands
// within a small fraction of a pixel of its place, a caret there too, and
// a point beside a letter's edge finds that letter, on the row and on a
// wrapped line's last visual lines.
TEST(LinuxTextSystemLine, ARowOfHundredsOfMillionsOfPixelsKeepsEveryAdvance) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const zuda::line::FontRange letter{.len = 1, .font_id = sans, .font_size = Pixels(2000), .line_height = Pixels(2400)};
  const double advance = shape(*system, "a", {letter}).line.width;
  const std::size_t letters = 512 * 1024;
  ShapedLine shaped = shape(*system, std::string(letters, 'a'), {{.len = letters, .font_id = sans,
                                                                    .font_size = Pixels(2000),
                                                                    .line_height = Pixels(2400)}});
  const double row = advance * static_cast<double>(letters);
  ASSERT_GT(row, 4e8);
  EXPECT_NEAR(shaped.line.width, row, 1.0 / 64);

  constexpr double kClose = 1.0 / 64;  // of a pixel
  const GlyphRun& last_run = shaped.runs.back();
  EXPECT_NEAR(last_run.glyph_x(last_run.glyphs.size() - 1), row - advance, kClose);
  for (const std::size_t byte : {letters / 2 + 1, letters - 1000 + 7, letters - 1}) {
    const double x = advance * static_cast<double>(byte);
    const GlyphRun& run = shaped.run_at(byte);
    const std::size_t g = byte - run.utf8_ix;
    ASSERT_EQ(run.glyphs[g].index, byte);
    EXPECT_NEAR(run.glyph_x(g), x, kClose) << byte;
    EXPECT_NEAR(run.glyph_end_x(g) - run.glyph_x(g), advance, kClose) << byte;
    EXPECT_NEAR(shaped.line.position_x_from_utf8_ix(byte), x, kClose) << byte;
    EXPECT_EQ(shaped.line.utf8_ix_from_position_x(x + 0.25), byte);
    EXPECT_EQ(shaped.line.utf8_ix_from_position_x(x - 0.25), byte - 1);
  }

  // Wrapped anywhere, ten letters a visual line: the last lines stand
  // where the row put them, and each letter of them answers for itself.
  auto state = std::make_shared<zuda::line::LineBoxState>(
      zuda::line::LineBoxState::unwrapped(std::make_shared<const zuda::line::Line>(std::move(shaped.line))));
  state->wrap(std::nullopt, zuda::style::OverflowWrap::WrapAnywhere, Pixels::from_f64(advance * 10.5));
  ASSERT_EQ(state->segments.size(), (letters + 9) / 10);
  const zuda::line::LineBox box{{}, state, 0};
  const Pixels last_top = state->height - state->segments.back().height;
  const std::size_t last_start = state->segments.back().utf8_ix;
  EXPECT_NEAR(state->segments.back().x, advance * static_cast<double>(last_start), kClose);
  for (std::size_t byte = last_start; byte < letters; ++byte) {
    const double x = advance * static_cast<double>(byte - last_start);
    const zuda::line::PositionHeight caret = box.position_height_from_utf8_ix(byte);
    EXPECT_NEAR(caret.position.x.value, x, kClose) << byte;
    EXPECT_EQ(caret.position.y, last_top) << byte;
    EXPECT_EQ(box.utf8_ix_from_position({Pixels::from_f64(x + 0.25), last_top}), byte);
    if (byte > last_start) {
      EXPECT_EQ(box.utf8_ix_from_position({Pixels::from_f64(x - 0.25), last_top}), byte - 1);
    }
  }
}

TEST(LinuxTextSystemLine, EmptyTextHasNoRuns) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  for (const auto& ranges : {std::vector<zuda::line::FontRange>{},
                             std::vector<zuda::line::FontRange>{{.len = 0, .font_id = sans, .font_size = Pixels(16)}}}) {
    const ShapedLine shaped = shape(*system, "", ranges);
    EXPECT_TRUE(shaped.runs.empty());
    EXPECT_EQ(shaped.line.width, 0.0);
  }
}

// A line laid out part after part, each part asked to reach `next_until`
// of where the previous one ended, gives the runs and width of the whole
// line: pieces are cut where the whole line's layout cuts them, the pen,
// the run numbers and the font ranges carry over, and the middle pieces of
// a long line are measured as they are in the whole. Each part reaches its
// byte and ends before a piece. A line with right-to-left text comes whole.
TEST(LinuxTextSystemLine, ALineLaidOutPartByPartIsTheWholeLine) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const FontId mono = *system->font_id(font("Lilex"));
  const FontId no_font{1000000};  // no face: its bytes get no glyphs
  const auto range = [](std::size_t len, FontId id, float size = 16) {
    return zuda::line::FontRange{.len = len, .font_id = id, .font_size = Pixels(size), .line_height = Pixels(size * 1.5f)};
  };

  std::string words;
  while (words.size() < 200 * 1024) words += "a fine office wafer, ";
  words.replace(100 * 1024, 3, "⠿");  // a fallback font's piece among measured ones
  // No space: pieces end between clusters, but inside the run of 100 marks
  // that the first piece's end falls in.
  std::string marks;
  while (marks.size() < 40 * 1024) marks += "e\u0301";
  const std::size_t cluster = 16299;  // before the first piece's end, at a character
  marks.insert(cluster, "a");
  for (int i = 0; i < 100; ++i) marks.insert(cluster + 1, "\u0301");
  std::string tabs;
  while (tabs.size() < 70 * 1024) tabs += "x\tyz ";

  const struct {
    const char* name;
    std::string text;
    std::vector<zuda::line::FontRange> ranges;
  } cases[] = {
      {"one piece", "Hello, world: fine", {range(18, sans)}},
      {"words, measured between the ends", words, {range(words.size(), sans)}},
      {"fonts, an empty range and one with no face", words,
       {range(30 * 1024, mono), range(0, sans), range(20 * 1024, no_font), range(1, sans, 40),
        range(100 * 1024, sans, 24), range(words.size(), mono)}},
      {"marks", marks, {range(marks.size(), sans)}},
      {"runs reaching their reach inside pieces", std::string(96 * 1024, 'a'), {range(96 * 1024, sans, 2000)}},
      {"tabs stop where the pen stands", tabs, {range(tabs.size(), mono)}},
      {"ranges short of the text", words, {range(50 * 1024, sans)}},
      {"right to left", "one \u05E9\u05DC\u05D5\u05DD two", {range(21, sans)}},
  };
  const struct {
    const char* name;
    std::function<std::size_t(std::size_t from, std::size_t part)> next_until;
  } cuts[] = {
      {"a piece at a time", [](std::size_t from, std::size_t) { return from + 1; }},
      {"every 40,000 bytes", [](std::size_t from, std::size_t) { return from + 40'000; }},
      {"the line's start, then past its end",
       [](std::size_t, std::size_t part) { return part == 0 ? std::size_t{0} : std::size_t{1} << 30; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xstd::SharedString text{std::string_view(c.text)};
    const zuda::line::Line whole = system->compute_line(text, c.ranges);
    for (const auto& cut : cuts) {
      SCOPED_TRACE(cut.name);
      std::vector<GlyphRun> runs;
      zuda::line::LineCut from;
      for (std::size_t part_ix = 0; from.utf8_ix < c.text.size() && part_ix < 1000; ++part_ix) {
        const std::size_t until = cut.next_until(from.utf8_ix, part_ix);
        zuda::line::LinePart part = system->compute_line_part(text, c.ranges, from, until);
        EXPECT_TRUE(part.end.utf8_ix >= until || part.end.utf8_ix == c.text.size());
        EXPECT_EQ(part.end.run_ix, from.run_ix + part.runs.size());
        for (const GlyphRun& run : part.runs) {
          EXPECT_GE(run.utf8_ix, from.utf8_ix);
          EXPECT_LE(run.utf8_ix + run.len, std::max(part.end.utf8_ix, from.utf8_ix));
        }
        std::ranges::move(part.runs, std::back_inserter(runs));
        from = part.end;
      }
      EXPECT_EQ(runs, runs_of(whole));
      EXPECT_EQ(from.x, whole.width);
      EXPECT_EQ(from.run_ix, runs.size());
    }
  }
}

// A long line laid out and wrapped a piece at a time settles, row after
// row, the segments of the line wrapped whole, drawing the same glyphs; a
// line with right-to-left text comes back whole from its first part.
TEST(LinuxTextSystemLine, ALazyLineSettlesTheSegmentsOfTheLineWrappedWhole) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const FontId mono = *system->font_id(font("Lilex"));
  std::string words;
  while (words.size() < 100 * 1024) words += "a fine office wafer, ";
  std::string base64;
  while (base64.size() < 100 * 1024) base64 += "Zm9vYmFy/YmF6cXV4+";
  const struct {
    const char* name;
    std::string text;
    std::vector<zuda::line::FontRange> ranges;
    float wrap_width;
  } cases[] = {
      {"words", words, {{.len = words.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}},
       400},
      {"base64 in two fonts", base64,
       {{.len = 30 * 1024, .font_id = mono, .font_size = Pixels(14), .line_height = Pixels(20)},
        {.len = base64.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}},
       700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xstd::SharedString text{std::string_view(c.text)};
    zuda::line::LineBoxState eager = zuda::line::LineBoxState::unwrapped(
        std::make_shared<const zuda::line::Line>(system->compute_line(text, c.ranges)));
    eager.wrap(std::nullopt, std::nullopt, Pixels(c.wrap_width));
    auto laid_out = zuda::line::LazyLineBoxState::lay_out(system, text, c.ranges, Pixels(c.wrap_width), std::nullopt,
                                                          std::nullopt);
    ASSERT_TRUE(std::holds_alternative<zuda::line::LazyLineBoxState>(laid_out));
    auto& lazy = std::get<zuda::line::LazyLineBoxState>(laid_out);
    std::size_t compared = 0;
    for (Pixels bottom; !lazy.is_settled(); bottom += Pixels(5000)) {
      lazy.settle_to(bottom);
      for (; compared < lazy.settled_segment_count(); ++compared) {
        ASSERT_EQ(lazy.segment(compared), eager.segment(compared)) << compared;
        const zuda::line::SegmentGlyphRuns lazy_runs = lazy.glyph_runs(compared);
        auto lazy_run = lazy_runs.begin();
        for (const auto [run, glyphs] : eager.glyph_runs(compared)) {
          ASSERT_NE(lazy_run, lazy_runs.end()) << compared;
          EXPECT_EQ((*lazy_run).run, run) << compared;
          EXPECT_EQ((*lazy_run).glyphs, glyphs) << compared;
          ++lazy_run;
        }
        EXPECT_EQ(lazy_run, lazy_runs.end()) << compared;
      }
    }
    EXPECT_EQ(compared, eager.segment_count());
    EXPECT_EQ(lazy.height(), eager.height);
  }

  const xstd::SharedString right_to_left{std::string_view("one \u05E9\u05DC\u05D5\u05DD two")};
  const std::vector<zuda::line::FontRange> ranges = {
      {.len = right_to_left.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}};
  auto laid_out = zuda::line::LazyLineBoxState::lay_out(system, right_to_left, ranges, Pixels(40), std::nullopt,
                                                        std::nullopt);
  ASSERT_TRUE(std::holds_alternative<zuda::line::Line>(laid_out));
  EXPECT_EQ(runs_of(std::get<zuda::line::Line>(laid_out)), runs_of(system->compute_line(right_to_left, ranges)));
}

// A row wider than the line (a word with no break in it) laid out only as
// far along as it shows: the line's layout goes on from the cuts the lazy
// state makes past what no row shows, and every row shows the glyphs of the
// line wrapped whole, placed alike from the row's start.
TEST(LinuxTextSystemLine, ARowWiderThanTheLineShowsWhatTheLineWrappedWholeShows) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const FontId mono = *system->font_id(font("Lilex"));
  const std::string text = "a fine " + std::string(100 * 1024, 'w') + "/office " + std::string(60 * 1024, 'f') +
                           "+ wafer, a fine office wafer";
  const std::vector<zuda::line::FontRange> ranges = {
      {.len = 40 * 1024, .font_id = mono, .font_size = Pixels(14), .line_height = Pixels(20)},
      {.len = text.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}};
  const xstd::SharedString shared{std::string_view(text)};
  zuda::line::LineBoxState eager = zuda::line::LineBoxState::unwrapped(
      std::make_shared<const zuda::line::Line>(system->compute_line(shared, ranges)));
  eager.wrap(std::nullopt, std::nullopt, Pixels(400));
  auto laid_out =
      zuda::line::LazyLineBoxState::lay_out(system, shared, ranges, Pixels(400), std::nullopt, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<zuda::line::LazyLineBoxState>(laid_out));
  auto& lazy = std::get<zuda::line::LazyLineBoxState>(laid_out);
  constexpr double kShownWidth = 1200;
  lazy.settle_to(Pixels(1e9f), Pixels(kShownWidth));
  ASSERT_TRUE(lazy.is_settled());

  ASSERT_EQ(lazy.segment_count(), eager.segment_count());
  for (std::size_t k = 0; k < eager.segment_count(); ++k) {
    SCOPED_TRACE(k);
    const zuda::line::Segment row = lazy.segment(k);
    const zuda::line::Segment whole = eager.segment(k);
    EXPECT_EQ(row.utf8_ix, whole.utf8_ix);
    EXPECT_EQ(row.len, whole.len);
    EXPECT_EQ(row.top, whole.top);
    EXPECT_EQ(row.height, whole.height);
    const auto row_glyphs = zuda::testing::shown_glyphs(lazy.glyph_runs(k), row, kShownWidth);
    const auto whole_glyphs = zuda::testing::shown_glyphs(eager.glyph_runs(k), whole, kShownWidth);
    ASSERT_EQ(row_glyphs.size(), whole_glyphs.size());
    for (std::size_t g = 0; g < row_glyphs.size(); ++g) {
      EXPECT_EQ(row_glyphs[g].index, whole_glyphs[g].index);
      EXPECT_EQ(row_glyphs[g].id, whole_glyphs[g].id);
      // Glyphs stand from their run's start, which differs.
      EXPECT_NEAR(row_glyphs[g].x, whole_glyphs[g].x, 0.05);
    }
  }
  EXPECT_EQ(lazy.height(), eager.height);
  std::size_t glyphs = 0;
  for (const zuda::line::LineItem& item : lazy.line().items) glyphs += std::get<GlyphRun>(item).glyphs.size();
  EXPECT_LT(glyphs, text.size() / 2);
}

// The byte indices of a line's glyphs from left to right, and their x.
struct PlacedIndex {
  std::size_t index;
  float x;
};

std::vector<PlacedIndex> left_to_right(const ShapedLine& shaped) {
  std::vector<PlacedIndex> placed;
  for (const GlyphRun& run : shaped.runs) {
    for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
      placed.push_back({run.glyphs[g].index, static_cast<float>(run.glyph_x(g))});
    }
  }
  return placed;
}

std::vector<std::size_t> indices_left_to_right(const ShapedLine& shaped) {
  std::vector<std::size_t> indices;
  for (const PlacedIndex& glyph : left_to_right(shaped)) indices.push_back(glyph.index);
  return indices;
}

TEST(LinuxTextSystemLine, RightToLeftTextIsPlacedInItsVisualOrder) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  // Byte indices: Hebrew and Arabic letters take two bytes each.
  const struct {
    std::string_view text;
    std::vector<std::size_t> left_to_right;
  } cases[] = {
      // Left to right with a Hebrew word: the word reads from the right.
      {"x \u05D0\u05D1\u05D2 y", {0, 1, 6, 4, 2, 8, 9}},
      // Right to left throughout: the first word at the right.
      {"\u05E9\u05DC \u05E2\u05D5", {7, 5, 4, 2, 0}},
      // A right-to-left paragraph keeps its numbers left to right.
      {"\u05D0\u05D1 12", {5, 6, 4, 2, 0}},
      // Arabic, joined: its first letter is the rightmost glyph.
      {"\u0628\u0628\u0628", {4, 2, 0}},
  };
  for (const auto& c : cases) {
    const std::string text(c.text);
    const ShapedLine shaped = shape(
        *system, text, {{.len = text.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});
    EXPECT_EQ(indices_left_to_right(shaped), c.left_to_right) << text;

    // Placed left to right without overlap, every byte in one run, the
    // right-to-left runs marked as such.
    const std::vector<PlacedIndex> placed = left_to_right(shaped);
    EXPECT_TRUE(std::ranges::is_sorted(placed, {}, &PlacedIndex::x)) << text;
    std::vector<int> covered(text.size(), 0);
    Pixels widths;
    for (const GlyphRun& run : shaped.runs) {
      for (std::size_t b = run.utf8_ix; b < run.utf8_ix + run.len; ++b) ++covered[b];
      widths += run.width;
      const bool reads_back = run.glyphs.size() > 1 && run.glyphs.front().index > run.glyphs.back().index;
      EXPECT_TRUE(!reads_back || run.right_to_left()) << text;
      for (const auto& glyph : run.glyphs) EXPECT_NE(glyph.id.value, 0u) << text;
    }
    EXPECT_THAT(covered, Each(Eq(1))) << text;
    EXPECT_NEAR(widths.value, shaped.line.width, 1e-3) << text;
  }

  // Joined Arabic letters take their joining forms, not the letter alone.
  const std::string beh = "\u0628\u0628\u0628";
  const ShapedLine joined =
      shape(*system, beh, {{.len = beh.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});
  const GlyphRun& arabic = joined.runs.front();
  const std::optional<GlyphId> alone = system->glyph_for_char(arabic.font_id, U'\u0628');
  ASSERT_TRUE(alone.has_value());
  EXPECT_THAT(arabic.glyphs, Each(::testing::Field(&zuda::line::PlacedGlyph::id, Not(Eq(*alone)))));
}

// A line with right-to-left text draws a Line cut by segment at each width;
// the line as shaped stays with the state, so the next width (a resize)
// wraps it again without shaping it, into what a layout from nothing gives.
TEST(LinuxTextSystemLine, RightToLeftTextAtANewWidthIsWrappedWithoutShapingAgain) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const std::string text = "one \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD two three \u0628\u0628\u0628 four";
  const zuda::line::FontRange runs[] = {{text.size(), sans, Pixels(16), Pixels(24)}};
  const auto lay_out = [&](zuda::line::LineBoxStateCache& cache, Pixels width) {
    return cache.line_box_state(text, runs, std::nullopt, width, std::nullopt, std::nullopt);
  };
  zuda::line::LineBoxStateCache cache(system);
  const auto wide = lay_out(cache, Pixels(120));
  ASSERT_NE(wide->cut_from, nullptr) << "a line that reads right to left in part is cut";
  ASSERT_GT(wide->segments.size(), 1u);
  cache.finish_frame();
  cache.finish_frame();

  for (const Pixels width : {Pixels(80), Pixels(200), Pixels(1000)}) {
    const auto state = lay_out(cache, width);
    EXPECT_EQ(state->cut_from, wide->cut_from) << width.value << " px: shaped once";
    zuda::line::LineBoxStateCache fresh(system);
    const auto expected = lay_out(fresh, width);
    EXPECT_NE(expected->cut_from, wide->cut_from);
    EXPECT_THAT(state->segments, ::testing::ElementsAreArray(expected->segments)) << width.value << " px";
    EXPECT_EQ(runs_of(*state->line), runs_of(*expected->line)) << width.value << " px";
    EXPECT_EQ(state->height, expected->height);
  }
}

TEST(LinuxTextSystemLine, BidiFormattingCharactersReorderOnlyTheRunTheyComeIn) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  // Each text in two runs cut at `cut` (one font, as a link and its
  // neighbours are); the letters' byte indices from left to right.
  const struct {
    std::string_view label;
    std::string_view text;
    std::size_t cut;
    std::vector<std::size_t> left_to_right;
  } cases[] = {
      {"an override left open reverses the rest of its run only", "ab\u202Ecd|ef", 7, {0, 1, 6, 5, 7, 8}},
      {"a stray pop before it does not let it out", "ab\u2069\u202Ecd|ef", 10, {0, 1, 9, 8, 10, 11}},
      {"an isolate left open ends with its run", "ab\u2067\u05D0\u05D1|cd", 9, {0, 1, 7, 5, 9, 10}},
      {"an override closed in its run reads as it did", "\u202Eab\u202C c|d", 10, {4, 3, 9, 10}},
      {"without them a right-to-left word spans runs as before", "x \u05D0\u05D1|\u05D2 y", 6, {0, 6, 4, 2, 9}},
  };
  for (const auto& c : cases) {
    std::string text(c.text);
    text.erase(text.find('|'), 1);
    const ShapedLine shaped =
        shape(*system, text,
              {{.len = c.cut, .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)},
               {.len = text.size() - c.cut, .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});
    std::vector<std::size_t> letters;
    for (const std::size_t index : indices_left_to_right(shaped)) {
      const auto byte = static_cast<unsigned char>(text[index]);
      if (byte != ' ' && byte != 0xE2) letters.push_back(index);  // formatting characters start with E2
    }
    EXPECT_EQ(letters, c.left_to_right) << c.label;
  }
}

TEST(LinuxTextSystemLine, ControlCharactersAreBlankAndTabsReachTheNextStop) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const GlyphId space = *system->glyph_for_char(sans, U' ');
  const float a = system->advance(sans, *system->glyph_for_char(sans, U'a'))->width * 16.0f /
                  static_cast<float>(system->font_metrics(sans).units_per_em);
  const struct {
    std::string_view text;
    float b_at;  // the x of "b"
  } cases[] = {
      {"a\tb", 28.0f},           {"\tb", 28.0f},  {"a\t\tb", 56.0f},
      {"aaaaaaaaaa\tb", 112.0f},  // past two stops: the third
      {"a\rb", a},               {"a\u0085\u0001b", a},
  };
  for (const auto& c : cases) {
    const std::string text(c.text);
    const ShapedLine shaped = shape(
        *system, text, {{.len = text.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});
    ASSERT_EQ(shaped.runs.size(), 1u) << "no fallback font: " << text;
    for (const auto& glyph : shaped.runs[0].glyphs) {
      const unsigned char byte = static_cast<unsigned char>(text[glyph.index]);
      if (byte < 0x20 || byte == 0xC2) {
        EXPECT_EQ(glyph.id, space) << "blank, not a box: " << text;
      }
    }
    const auto b = std::ranges::find_if(shaped.runs[0].glyphs,
                                        [&](const zuda::line::PlacedGlyph& glyph) { return glyph.index == text.find('b'); });
    ASSERT_NE(b, shaped.runs[0].glyphs.end());
    EXPECT_NEAR(b->position.x.value, c.b_at, 1e-3) << text;
  }
}

// ---- rasters ----

RenderGlyphParams params(FontId font_id, GlyphId glyph, float size, float scale = 1.0f,
                         geometry::Point<std::uint8_t> variant = {}, bool emoji = false) {
  return {font_id, glyph, Pixels(size), variant, scale, emoji};
}

TEST(LinuxTextSystemRaster, BoundsScaleAndVariantsWidenTheBitmap) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const GlyphId h = *system->glyph_for_char(sans, U'H');

  const auto at_1 = *system->glyph_raster_bounds(params(sans, h, 16));
  const auto at_2 = *system->glyph_raster_bounds(params(sans, h, 16, 2.0f));
  EXPECT_EQ(at_2, *system->glyph_raster_bounds(params(sans, h, 32)));
  EXPECT_NEAR(at_2.size.width.value, 2 * at_1.size.width.value, 1);
  EXPECT_NEAR(at_2.size.height.value, 2 * at_1.size.height.value, 1);
  EXPECT_LT(at_1.origin.y.value, 0) << "above the baseline, y down";

  const struct {
    geometry::Point<std::uint8_t> variant;
    std::int32_t extra_width;
    std::int32_t extra_height;
  } cases[] = {{{0, 0}, 0, 0}, {{2, 0}, 1, 0}, {{0, 1}, 0, 1}, {{3, 3}, 1, 1}};
  for (const auto& c : cases) {
    const auto bitmap = system->rasterize_glyph(params(sans, h, 16, 1.0f, c.variant), at_1);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->size.width.value, at_1.size.width.value + c.extra_width);
    EXPECT_EQ(bitmap->size.height.value, at_1.size.height.value + c.extra_height);
    EXPECT_EQ(bitmap->view().size(),
              static_cast<std::size_t>(bitmap->size.width.value) * static_cast<std::size_t>(bitmap->size.height.value));
  }

  // The H fills its box (rounded outward, so its edges are partly covered):
  // the stems reach from the top row to the bottom one, the bar joins them.
  const auto bitmap = *system->rasterize_glyph(params(sans, h, 32), *system->glyph_raster_bounds(params(sans, h, 32)));
  const auto pixels = bitmap.view();
  const auto width = static_cast<std::size_t>(bitmap.size.width.value);
  const std::size_t height = pixels.size() / width;
  std::string picture;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) picture += pixels[y * width + x] > 0 ? '#' : '.';
    picture += '\n';
  }
  const auto row = [&](std::size_t y) { return picture.substr(y * (width + 1), width); };
  EXPECT_EQ(row(0).front(), '#') << picture;
  EXPECT_EQ(row(height - 1).back(), '#') << picture;
  EXPECT_TRUE(std::ranges::any_of(std::views::iota(0u, height), [&](std::size_t y) { return row(y).find('.') == std::string::npos; })) << picture;
}

TEST(LinuxTextSystemRaster, ASpaceHasNoRaster) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const auto p = params(sans, *system->glyph_for_char(sans, U' '), 16);
  const auto bounds = system->glyph_raster_bounds(p);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->size.width.value * bounds->size.height.value, 0);
  const auto bitmap = system->rasterize_glyph(p, *bounds);
  ASSERT_FALSE(bitmap.has_value());
  EXPECT_EQ(bitmap.error().message(), "glyph bounds are empty");
}

TEST(LinuxTextSystemRaster, EmojiAreStraightColour) {
  auto system = system_with_bundled_fonts();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const std::string text = "🍊";
  const ShapedLine shaped =
      shape(*system, text, {{.len = text.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});
  ASSERT_EQ(shaped.runs.size(), 1u);
  const auto& glyph = shaped.runs[0].glyphs.at(0);
  ASSERT_TRUE(glyph.is_emoji);
  const auto p = params(shaped.runs[0].font_id, glyph.id, 16, 2.0f, {}, true);
  const auto bounds = *system->glyph_raster_bounds(p);
  EXPECT_GT(bounds.size.width.value, 20);
  const auto bitmap = system->rasterize_glyph(p, bounds);
  ASSERT_TRUE(bitmap.has_value());
  const auto pixels = bitmap->view();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(bounds.size.width.value * bounds.size.height.value) * 4);
  // The middle of an orange: opaque, more red than blue (blue, green, red, alpha).
  const std::size_t middle = (static_cast<std::size_t>(bounds.size.height.value / 2 * bounds.size.width.value +
                                                        bounds.size.width.value / 2)) * 4;
  EXPECT_EQ(pixels[middle + 3], 255);
  EXPECT_GT(pixels[middle + 2], pixels[middle]);
  // Straight alpha: no colour byte above what its alpha allows is lost, and
  // transparent corners carry no colour.
  EXPECT_EQ(pixels[3], 0);
  EXPECT_EQ(pixels[0] + pixels[1] + pixels[2], 0);
}

// ---- fallback fonts ----

// A Type 1 font is a PostScript program whose private part is encrypted,
// and within it every glyph's program again, with another key.
std::string type1_encrypted(std::string_view plain, std::uint16_t key) {
  std::string out;
  const auto put = [&](unsigned char byte) {
    const auto cipher = static_cast<unsigned char>(byte ^ (key >> 8));
    key = static_cast<std::uint16_t>((cipher + key) * 52845u + 22719u);
    out.push_back(static_cast<char>(cipher));
  };
  for (int i = 0; i < 4; ++i) put(0);  // the leading bytes every decoder skips
  for (const char c : plain) put(static_cast<unsigned char>(c));
  return out;
}

// A number in a glyph program, for -1131 to 1131.
std::string charstring_number(int v) {
  if (v >= -107 && v <= 107) return {static_cast<char>(v + 139)};
  const int magnitude = std::abs(v) - 108;
  const int lead = (v > 0 ? 247 : 251) + magnitude / 256;
  return {static_cast<char>(lead), static_cast<char>(magnitude % 256)};
}

// A Type 1 font of family `family` (in PFA form) whose glyph for each of
// `chars` is a filled square, named as a glyph list names it ("uni2714").
std::string type1_font(std::string_view family, std::u32string_view chars) {
  const auto op = [](int code) { return std::string(1, static_cast<char>(code)); };
  const auto numbers = [](std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out += charstring_number(v);
    return out;
  };
  constexpr int kHsbw = 13, kRmoveto = 21, kRlineto = 5, kClosepath = 9, kEndchar = 14;
  const std::string notdef = numbers({0, 500}) + op(kHsbw) + op(kEndchar);
  const std::string square = numbers({0, 800}) + op(kHsbw) + numbers({100, 100}) + op(kRmoveto) +
                             numbers({600, 0}) + op(kRlineto) + numbers({0, 600}) + op(kRlineto) +
                             numbers({-600, 0}) + op(kRlineto) + op(kClosepath) + op(kEndchar);
  const auto charstring = [](std::string_view name, std::string_view program) {
    const std::string encrypted = type1_encrypted(program, 4330);
    return fmt::format("/{} {} RD {} ND\n", name, encrypted.size(), encrypted);
  };
  std::string glyphs = charstring(".notdef", notdef);
  for (const char32_t c : chars) glyphs += charstring(fmt::format("uni{:04X}", static_cast<std::uint32_t>(c)), square);
  const std::string name = [&] {
    std::string out(family);
    std::erase(out, ' ');
    return out;
  }();
  const std::string private_part = fmt::format(
      "dup /Private 8 dict dup begin\n"
      "/RD {{string currentfile exch readstring pop}} executeonly def\n"
      "/ND {{noaccess def}} executeonly def\n"
      "/NP {{noaccess put}} executeonly def\n"
      "/BlueValues [] def\n/MinFeature {{16 16}} def\n/password 5839 def\n"
      "2 index /CharStrings {} dict dup begin\n{}end\nend\nreadonly put\nnoaccess put\n"
      "dup /FontName get exch definefont pop\nmark currentfile closefile\n",
      chars.size() + 1, glyphs);
  std::string hex;
  std::string trailer;
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + '\n';
  for (const char c : type1_encrypted(private_part, 55665)) {
    hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
    if (hex.size() % 65 == 64) hex += '\n';
  }
  return fmt::format(
      "%!PS-AdobeFont-1.0: {0} 001.000\n"
      "12 dict begin\n"
      "/FontInfo 3 dict dup begin\n/FullName ({1}) readonly def\n/FamilyName ({1}) readonly def\n"
      "/Weight (Regular) readonly def\nend readonly def\n"
      "/FontName /{0} def\n/Encoding StandardEncoding def\n/PaintType 0 def\n/FontType 1 def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {{0 0 800 800}} readonly def\n"
      "currentdict end\ncurrentfile eexec\n{2}\n{3}cleartomark\n",
      name, family, hex, trailer);
}

// A machine whose fontconfig prefers a Type 1 face for the reply's font, as
// it may prefer ghostscript's fonts: that face has the symbols, but HarfBuzz
// cannot shape with it, so they would take their room and draw nothing. The
// fallback is the first face in fontconfig's order for each font that can be
// drawn, a bold font's from the bold face.
TEST(LinuxTextSystemFallback, AFaceThatCannotBeDrawnIsPassedOverInFontconfigsOrder) {
  constexpr std::string_view kSymbols = "✗✔✘★❤";
  xdirs::testing::TempDir temp;
  const std::filesystem::path fonts = temp.path() / "fonts";
  std::filesystem::create_directory(fonts);
  std::ofstream(fonts / "BallotMarks.t1") << type1_font("Ballot Marks", U"✗✔✘★❤");
  for (const auto& file : testing::debian_font_paths()) std::filesystem::create_symlink(file, fonts / file.filename());
  const std::filesystem::path config = temp.path() / "fonts.conf";
  std::ofstream(config) << fmt::format(
      "<fontconfig><dir>{}</dir><cachedir>{}</cachedir>"
      "<alias binding=\"strong\"><family>IBM Plex Sans</family><prefer><family>Ballot Marks</family></prefer></alias>"
      "</fontconfig>",
      fonts.string(), (temp.path() / "cache").string());
  xlog::testing::ScopedEnv fontconfig_file("FONTCONFIG_FILE", config.string());

  LinuxTextSystem system;  // the system's configuration: the one above
  ASSERT_TRUE(system.add_fonts(testing::bundled_font_files()).has_value());
  ASSERT_THAT(system.all_font_names(), Contains(Eq(xstd::SharedString("Ballot Marks"))));
  const struct {
    float weight;
    std::string_view postscript_name;
  } cases[] = {{400, "DejaVuSans"}, {700, "DejaVuSans-Bold"}};
  for (const auto& c : cases) {
    const FontId sans = *system.font_id(font("IBM Plex Sans", c.weight));
    const ShapedLine shaped = shape(system, std::string(kSymbols),
                                    {{.len = kSymbols.size(), .font_id = sans, .font_size = Pixels(16), .line_height = Pixels(24)}});
    ASSERT_EQ(shaped.runs.size(), 1u) << c.weight;
    const GlyphRun& run = shaped.runs[0];
    EXPECT_EQ(system.postscript_name(run.font_id), c.postscript_name) << c.weight;
    ASSERT_EQ(run.glyphs.size(), 5u);
    for (const auto& glyph : run.glyphs) {
      const auto p = params(run.font_id, glyph.id, 16);
      const auto bounds = system.glyph_raster_bounds(p);
      ASSERT_TRUE(bounds.has_value());
      const auto bitmap = system.rasterize_glyph(p, *bounds);
      ASSERT_TRUE(bitmap.has_value()) << c.weight << " " << kSymbols.substr(glyph.index, 3) << ": " << bitmap.error().message();
      EXPECT_TRUE(std::ranges::any_of(bitmap->view(), [](std::uint8_t coverage) { return coverage > 0; }))
          << c.weight << " " << kSymbols.substr(glyph.index, 3);
    }
  }
}

// ---- font matching ----

TEST(FontMatching, FollowsTheCssOrder) {
  using enum FontStyle;
  const std::vector<FaceTraits> faces = {{300, Normal}, {400, Normal}, {600, Normal}, {700, Italic}, {200, Oblique}};
  const struct {
    float weight;
    FontStyle style;
    std::size_t face;
  } cases[] = {
      {400, Normal, 1}, {450, Normal, 1}, {500, Normal, 1}, {350, Normal, 0}, {100, Normal, 0},
      {550, Normal, 2}, {900, Normal, 2}, {400, Italic, 3}, {400, Oblique, 4}, {800, Oblique, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_face(faces, FontWeight{c.weight}, c.style), c.face) << c.weight << " " << static_cast<int>(c.style);
  }
  EXPECT_EQ(match_face({}, FontWeight{400}, Normal), std::nullopt);
}

}  // namespace
}  // namespace zuda_text
