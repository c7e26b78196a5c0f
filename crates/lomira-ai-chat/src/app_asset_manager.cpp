/*
 * Serves embedded files by path from four tables: the application's own and three icon sets. A
 * lookup stops at the first table that has the path, while a listing joins all four. init uses
 * both to hand the bundled fonts to the text system, so that must exist by then.
 */
#include "lomira_ai_chat/app_asset_manager.h"

#include <memory>
#include <utility>

#include "ai_icons/asset_manager.h"
#include "embedded/app_asset_files.h"
#include "radix_icons/asset_manager.h"
#include "tabler_icons/asset_manager.h"
#include "zuda/app/app.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/text_system/text_system.h"

namespace lomira_ai_chat {

xstd::EmbeddedAssetTable AppAssetManager::table() { return detail::app_asset_files(); }

std::optional<std::span<const std::uint8_t>> AppAssetManager::get(std::string_view path) {
  if (const auto file = table().get(path)) return file->data;
  return std::nullopt;
}

namespace {

// What load answers, as the bytes themselves.
xstd::Result<std::span<const std::uint8_t>> find_bytes(std::string_view path) {
  // The application's own files come first, so one of them hides an icon with the same path.
  if (const auto own = AppAssetManager::get(path)) return *own;
  using Lookup = std::optional<xstd::EmbeddedAsset> (*)(std::string_view);
  for (const Lookup icon_set :
       {&ai_icons::AssetManager::get, &tabler_icons::AssetManager::get, &radix_icons::AssetManager::get}) {
    if (const auto icon = icon_set(path)) return icon->data;
  }
  return xstd::fail("could not find asset at path \"{}\"", path);
}

}  // namespace

xstd::Result<std::optional<zuda::asset::AssetBytes>> AppAssetManager::load(std::string_view path) const {
  // An unknown path is returned as an error, so a successful result always holds bytes and never
  // an empty optional.
  return zuda::asset::AssetBytes(XTRY(find_bytes(path)));
}

// Matches a plain text prefix, not a directory, and an empty prefix lists everything. A path found
// in two tables appears twice.
xstd::Result<std::vector<xstd::SharedString>> AppAssetManager::list(std::string_view prefix) const {
  std::vector<xstd::SharedString> paths;
  for (const xstd::EmbeddedAssetTable& each : {table(), tabler_icons::AssetManager::table(),
                                               radix_icons::AssetManager::table(), ai_icons::AssetManager::table()}) {
    for (const std::string_view path : each.iter()) {
      // The paths live as long as the program: shared without a copy.
      if (path.starts_with(prefix)) paths.push_back(xstd::SharedString::from_static(path));
    }
  }
  return paths;
}

namespace app_asset_manager {

xstd::Result<void> init(zuda::app::App& cx) {
  const AppAssetManager assets;
  std::vector<zuda::platform::FontFile> fonts;
  // Any failed lookup returns at once, before a single font is added. Files under the prefix
  // without the lowercase ".ttf" ending are skipped.
  for (const xstd::SharedString& path : XTRY(assets.list("fonts"))) {
    if (!path.view().ends_with(".ttf")) continue;
    fonts.emplace_back(XTRY(find_bytes(path.view())));
  }
  return cx.text_system()->add_fonts(std::move(fonts));
}

}  // namespace app_asset_manager
}  // namespace lomira_ai_chat
