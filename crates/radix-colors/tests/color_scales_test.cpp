/*
 * Checks the generated palette at two levels: the raw texts for their number and form, then the
 * parsed scales against colours written here as hex numbers. The tests of parsed colours read
 * shared_color_scales(), so within one process the first of them to run builds the table and the
 * rest reuse it. Expected colours are converted to Hsla before they are compared with a step.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "palette_texts.h"
#include "radix_colors/color_scales.h"

namespace radix_colors {
namespace {

using color::ColorScale;
using color::Hsla;
using color::Rgba;
using xsystem::xtheme::ThemeMode;

// Reads the number as 0xrrggbbaa, so an opaque colour must end in ff: 0x0090ff without it would
// mean blue 0x90 at full alpha.
Hsla hex(std::uint32_t rgba) { return Hsla::from(color::rgba_hex(rgba)); }

void expect_scale(const ColorScale& scale, const std::array<std::uint32_t, 12>& expected, const char* what) {
  // Steps count from 1 and the array from 0, so step 9 is compared with expected[8].
  for (std::size_t step = 1; step <= 12; ++step) {
    EXPECT_EQ(scale.step(step), hex(expected[step - 1])) << what << " step " << step;
  }
}

TEST(Palette, EveryTextIsLowerCaseRrggbbaaAndParses) {
  std::vector<std::string_view> texts;
  const detail::PaletteTexts& palette = detail::palette_texts;
  for (const detail::ScaleSetTexts& set : palette.sets) {
    for (const detail::ScaleTexts* scale : {&set.light, &set.dark, &set.light_alpha, &set.dark_alpha}) {
      texts.insert(texts.end(), scale->begin(), scale->end());
    }
  }
  texts.insert(texts.end(), palette.black_alpha.begin(), palette.black_alpha.end());
  texts.insert(texts.end(), palette.white_alpha.begin(), palette.white_alpha.end());

  // 31 colours times 4 scales times 12 steps make 1,488 texts, and the two overlays add 24.
  ASSERT_EQ(texts.size(), 1512u);
  for (std::string_view text : texts) {
    // One '#' and eight digits: the alpha pair has to be there even when the colour is opaque.
    EXPECT_EQ(text.size(), 9u) << text;
    EXPECT_EQ(text.find_first_not_of("#0123456789abcdef"), std::string_view::npos) << text;
    EXPECT_TRUE(Rgba::try_from(text)) << text;
  }
}

TEST(Palette, TheGrayScales) {
  const ColorScaleSet& gray = shared_color_scales().set(PaletteColor::Gray);
  EXPECT_EQ(gray.name, "Gray");
  expect_scale(gray.light,
               {0xfcfcfcff, 0xf9f9f9ff, 0xf0f0f0ff, 0xe8e8e8ff, 0xe0e0e0ff, 0xd9d9d9ff, 0xcececeff, 0xbbbbbbff,
                0x8d8d8dff, 0x838383ff, 0x646464ff, 0x202020ff},
               "light");
  expect_scale(gray.dark,
               {0x111111ff, 0x191919ff, 0x222222ff, 0x2a2a2aff, 0x313131ff, 0x3a3a3aff, 0x484848ff, 0x606060ff,
                0x6e6e6eff, 0x7b7b7bff, 0xb4b4b4ff, 0xeeeeeeff},
               "dark");
  expect_scale(gray.light_alpha,
               {0x00000003, 0x00000006, 0x0000000f, 0x00000017, 0x0000001f, 0x00000026, 0x00000031, 0x00000044,
                0x00000072, 0x0000007c, 0x0000009b, 0x000000df},
               "light alpha");
  expect_scale(gray.dark_alpha,
               {0x00000000, 0xffffff09, 0xffffff12, 0xffffff1b, 0xffffff22, 0xffffff2c, 0xffffff3b, 0xffffff55,
                0xffffff64, 0xffffff72, 0xffffffaf, 0xffffffed},
               "dark alpha");

  // Addresses are compared because equal colours alone would not show that the accessor returns
  // the set's own member and not a copy.
  EXPECT_EQ(&gray.color_scale(ThemeMode::Light), &gray.light);
  EXPECT_EQ(&gray.color_scale(ThemeMode::Dark), &gray.dark);
  EXPECT_EQ(&gray.color_scale_alpha(ThemeMode::Light), &gray.light_alpha);
  EXPECT_EQ(&gray.color_scale_alpha(ThemeMode::Dark), &gray.dark_alpha);
  EXPECT_TRUE(gray.dark_alpha.step(1).is_transparent());
}

TEST(Palette, IndigoAndBlue) {
  const ColorScales& scales = shared_color_scales();
  // Taken by number to tie the array to the enum's order: Gray is 0, so Indigo, the 22nd colour,
  // is 21.
  const ColorScaleSet& indigo = scales.sets[21];
  EXPECT_EQ(indigo.name, "Indigo");
  expect_scale(indigo.light,
               {0xfdfdfeff, 0xf7f9ffff, 0xedf2feff, 0xe1e9ffff, 0xd2deffff, 0xc1d0ffff, 0xabbdf9ff, 0x8da4efff,
                0x3e63ddff, 0x3358d4ff, 0x3a5bc7ff, 0x1f2d5cff},
               "Indigo light");
  EXPECT_EQ(indigo.dark.step(9), indigo.light.step(9));

  const ColorScaleSet& blue = scales.set(PaletteColor::Blue);
  EXPECT_EQ(blue.light.step(9), hex(0x0090ffff));
  EXPECT_EQ(blue.dark.step(9), hex(0x0090ffff));
  // Written without alpha in the package, like a few other alpha steps: opaque.
  EXPECT_EQ(blue.light_alpha.step(9), hex(0x0090ffff));
}

TEST(Palette, StepNineOfEveryLightScaleInPaletteOrder) {
  struct Row {
    const char* name;
    std::uint32_t rgb;
  };
  // Rows are matched by position, so two colours swapped in the generated texts fail on their
  // names as well as their values.
  const Row rows[palette_color_count] = {
      {"Gray", 0x8d8d8d},   {"Mauve", 0x8e8c99},  {"Slate", 0x8b8d98}, {"Sage", 0x868e8b},   {"Olive", 0x898e87},
      {"Sand", 0x8d8d86},   {"Gold", 0x978365},   {"Bronze", 0xa18072}, {"Brown", 0xad7f58}, {"Yellow", 0xffe629},
      {"Amber", 0xffc53d},  {"Orange", 0xf76b15}, {"Tomato", 0xe54d2e}, {"Red", 0xe5484d},   {"Ruby", 0xe54666},
      {"Crimson", 0xe93d82}, {"Pink", 0xd6409f},  {"Plum", 0xab4aba},   {"Purple", 0x8e4ec6}, {"Violet", 0x6e56cf},
      {"Iris", 0x5b5bd6},   {"Indigo", 0x3e63dd}, {"Blue", 0x0090ff},   {"Cyan", 0x00a2c7},  {"Teal", 0x12a594},
      {"Jade", 0x29a383},   {"Green", 0x30a46c},  {"Grass", 0x46a758},  {"Lime", 0xbdee63},  {"Mint", 0x86ead4},
      {"Sky", 0x7ce2fe},
  };
  const ColorScales& scales = shared_color_scales();
  for (std::size_t i = 0; i < palette_color_count; ++i) {
    EXPECT_EQ(scales.sets[i].name, rows[i].name) << i;
    EXPECT_EQ(scales.sets[i].light.step(9), Hsla::from(color::rgb_hex(rows[i].rgb))) << rows[i].name;
  }
}

TEST(Palette, BlackAndWhiteOverlays) {
  const ColorScales& scales = shared_color_scales();
  // Opacities are whole 255ths: 5 % of 255 is 12.75, stored as 13, and 95 % is 242.25, stored as
  // 242.
  EXPECT_EQ(scales.black_alpha.step(1), color::black().set_alpha(13.0f / 255.0f));
  EXPECT_EQ(scales.black_alpha.step(12), color::black().set_alpha(242.0f / 255.0f));
  // 0xe6 is 230, and 230 / 255 is about 0.90, one step below the last.
  EXPECT_EQ(scales.black_alpha.step(11), hex(0x000000e6));
  EXPECT_EQ(scales.white_alpha.step(1), color::white().set_alpha(13.0f / 255.0f));
  EXPECT_EQ(scales.white_alpha.step(12), color::white().set_alpha(242.0f / 255.0f));
}

TEST(Palette, ThreadsAskingAtOnceShareOneTable) {
  std::array<const ColorScales*, 8> seen{};
  std::vector<std::thread> threads;
  // The lambda refers to the array element behind slot, so it stays valid after the iteration
  // ends. Each thread writes only its own element, so the writes need no lock.
  for (const ColorScales*& slot : seen) threads.emplace_back([&slot] { slot = &shared_color_scales(); });
  // Joining has to come before the slots are read; a thread still joinable when the vector is
  // destroyed would also terminate the program.
  for (std::thread& thread : threads) thread.join();
  for (const ColorScales* scales : seen) EXPECT_EQ(scales, seen[0]);
  // color_scales() parses a second, separate table here, so this compares contents where the loop
  // above compares addresses.
  EXPECT_EQ(seen[0]->sets, color_scales().sets) << "the shared table is the palette";
}

}  // namespace
}  // namespace radix_colors
