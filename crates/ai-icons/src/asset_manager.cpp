/*
 * Supplies AssetManager with the table of icon files embedded in the program.
 */
#include "ai_icons/asset_manager.h"

#include "embedded/icon_files.h"

namespace ai_icons {

xstd::EmbeddedAssetTable AssetManager::table() { return detail::icon_files(); }

}  // namespace ai_icons
