#pragma once

// The fonts the text system's tests see, the same on every machine: the
// bundled fonts that scripts/setup fetched (IBM Plex Sans, and IBM Plex Mono
// under the code font's file names) and, of the installed ones, only Debian's
// colour emoji font and DejaVu Sans and Sans Mono.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "xstd/shared_string.h"
#include "zuda/font/font.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/testing/test_platform.h"
#include "zuda_text/linux_text_system.h"

namespace zuda_text::testing {

// The folders of the bundled fonts.
std::vector<std::filesystem::path> bundled_font_paths();
// The installed fonts the tests may see: the emoji font and DejaVu's files.
std::vector<std::filesystem::path> debian_font_paths();

// The bytes of a bundled font file, by its path under the fonts folder
// ("lilex/Lilex-Regular.ttf"); stops the test when it is missing.
std::vector<std::uint8_t> read_bundled_font(std::string_view path);
// Every bundled font file, as add_fonts takes them.
std::vector<zuda::platform::FontFile> bundled_font_files();

// A text system whose fontconfig reads `font_paths` only (the bundled and
// Debian fonts by default).
std::shared_ptr<LinuxTextSystem> make_test_text_system();
std::shared_ptr<LinuxTextSystem> make_test_text_system(std::vector<std::filesystem::path> font_paths);

// Gives `platform` the test text system instead of its fixed-advance fake:
// applications made on it from now on shape and rasterise real text.
std::shared_ptr<LinuxTextSystem> use_linux_text_system(zuda::testing::TestPlatform& platform);

// A font of `family` with no features or fallbacks.
inline zuda::font::Font font(std::string_view family, float weight = 400.0f,
                             zuda::font::FontStyle style = zuda::font::FontStyle::Normal) {
  return zuda::font::Font{
      .family = xstd::SharedString(family), .features = {}, .fallbacks = {}, .weight = {weight}, .style = style};
}

}  // namespace zuda_text::testing
