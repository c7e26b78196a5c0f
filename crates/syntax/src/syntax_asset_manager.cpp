/*
 * Serves files embedded in the program by path, and registers the embedded fonts with the app's
 * text system when init is called.
 */
#include "syntax/syntax_asset_manager.h"

#include <vector>

#include "embedded/asset_files.h"
#include "zuda/app/app.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/text_system/text_system.h"

namespace syntax {

std::span<const xstd::EmbeddedFile> SyntaxAssetManager::files() { return detail::asset_files(); }

std::optional<xstd::EmbeddedFile> SyntaxAssetManager::get(std::string_view path) {
  return xstd::find_embedded_file(files(), path);
}

namespace syntax_asset_manager {

xstd::Result<std::vector<std::span<const std::uint8_t>>> font_files(std::span<const xstd::EmbeddedFile> table) {
  std::vector<std::span<const std::uint8_t>> fonts;
  for (const xstd::EmbeddedFile& file : table) {
    const std::string_view path = file.path();
    if (!path.starts_with("fonts") || !path.ends_with(".ttf")) continue;
    const auto font = xstd::find_embedded_file(table, path);
    if (!font) return xstd::fail("could not find asset at path \"{}\"", path);
    // The spans refer to the table's bytes instead of copying them, so those bytes must outlive
    // the list.
    fonts.emplace_back(font->bytes());
  }
  return fonts;
}

xstd::Result<void> init(zuda::app::App& cx) {
  // One font that can't be found ends init here, before any font has been added.
  const auto files = XTRY(font_files(SyntaxAssetManager::files()));
  return cx.text_system()->add_fonts(std::vector<zuda::platform::FontFile>(files.begin(), files.end()));
}

}  // namespace syntax_asset_manager
}  // namespace syntax
