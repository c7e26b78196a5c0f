/*
 * Gives tests a text system that sees a fixed set of fonts, with the folders and the system font
 * list set by macros at build time. The path functions name the fonts; the default text system
 * joins both lists and hands them to fontconfig through FontSources. The file readers serve tests
 * that add the bundled fonts as bytes instead.
 */
#include "zuda_text/testing/test_fonts.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "xlog/fatal.h"

namespace zuda_text::testing {
namespace {

const std::filesystem::path kFontsDir = ZUDA_TEXT_FONTS_DIR;

}  // namespace

std::vector<std::filesystem::path> bundled_font_paths() { return {kFontsDir / "ibm-plex-sans", kFontsDir / "lilex"}; }

std::vector<std::filesystem::path> debian_font_paths() {
  std::vector<std::filesystem::path> paths;
  const std::string_view list = ZUDA_TEXT_SYSTEM_FONTS;
  std::size_t start = 0;
  // With "a|b" (size 3) the pieces are [0,1) and [2,3), then start is 4 and the loop ends. The
  // last piece has no separator after it, so find gives npos, which min cuts to the size.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find('|', start), list.size());
    paths.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

std::vector<std::uint8_t> read_bundled_font(std::string_view path) {
  const std::filesystem::path file = kFontsDir / path;
  std::ifstream in(file, std::ios::binary);
  if (!in) xlog::fatal(fmt::format("{} is missing: run scripts/setup", file.string()));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<zuda::platform::FontFile> bundled_font_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& dir : bundled_font_paths()) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".ttf") files.push_back(entry.path());
    }
  }
  // Directory iteration has no set order; sorting gives the fonts the same order on every machine.
  std::ranges::sort(files);
  std::vector<zuda::platform::FontFile> fonts;
  for (const auto& file : files) {
    fonts.emplace_back(read_bundled_font(std::filesystem::relative(file, kFontsDir).string()));
  }
  return fonts;
}

std::shared_ptr<LinuxTextSystem> make_test_text_system() {
  std::vector<std::filesystem::path> paths = bundled_font_paths();
  std::ranges::copy(debian_font_paths(), std::back_inserter(paths));
  // The vector argument picks the other overload, so this does not call itself.
  return make_test_text_system(std::move(paths));
}

std::shared_ptr<LinuxTextSystem> make_test_text_system(std::vector<std::filesystem::path> font_paths) {
  return std::make_shared<LinuxTextSystem>(FontSources{std::move(font_paths), ZUDA_TEXT_FONT_CACHE_DIR});
}

std::shared_ptr<LinuxTextSystem> use_linux_text_system(zuda::testing::TestPlatform& platform) {
  auto text_system = make_test_text_system();
  platform.set_text_system(text_system);
  return text_system;
}

}  // namespace zuda_text::testing
