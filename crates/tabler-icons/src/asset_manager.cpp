/*
 * Gives AssetManager the embedded icon files as its table of assets.
 */
#include "tabler_icons/asset_manager.h"

#include "embedded/icon_files.h"

namespace tabler_icons {

xstd::EmbeddedAssetTable AssetManager::table() { return detail::icon_files(); }

}  // namespace tabler_icons
