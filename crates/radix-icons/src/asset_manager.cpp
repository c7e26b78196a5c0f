/*
 * Supplies AssetManager with the embedded icon files as its table.
 */
#include "radix_icons/asset_manager.h"

#include "embedded/icon_files.h"

namespace radix_icons {

xstd::EmbeddedAssetTable AssetManager::table() { return detail::icon_files(); }

}  // namespace radix_icons
