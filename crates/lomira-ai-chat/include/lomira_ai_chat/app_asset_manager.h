#pragma once

// AppAssetManager: the application's asset source, which the framework asks
// for files by path (every icon element's SVG, the fonts at start-up). It
// answers from the application's own table (its fonts and its two icons,
// built into the program) and then from the ai, tabler and radix icon
// tables; the bytes are always borrowed from the program image. It has no
// state: any thread may ask at any time.
//
// Start-up calls `app_asset_manager::init` to register the fonts, then
// installs the manager with App::set_asset_manager.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "xstd/embedded_file.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/asset/asset_manager.h"

namespace lomira_ai_chat {

class AppAssetManager final : public zuda::asset::AssetManager {
 public:
  // The application's own files, sorted by path: "fonts/ibm-plex-sans/…",
  // "fonts/ibm-plex-serif/…", "fonts/lora/…" and "icons/app-icon-….svg".
  static xstd::EmbeddedAssetTable table();
  // The bytes of the own table's file at `path` (backslashes read as
  // slashes), else none. Icons of the sets are not looked at.
  static std::optional<std::span<const std::uint8_t>> get(std::string_view path);

  // The first of the own, ai, tabler and radix tables that has `path`
  // answers. Error: "could not find asset at path \"<path>\"", never none.
  xstd::Result<std::optional<zuda::asset::AssetBytes>> load(std::string_view path) const override;
  // Every path that starts with `prefix` (bytes, no separator rule): the own
  // table's, then tabler's, radix's and ai's, each in table order.
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view prefix) const override;
};

// The family of the serif face among the fonts: the pages' headings are
// set in it.
inline constexpr std::string_view kHeadingFamily = "IBM Plex Serif";

namespace app_asset_manager {

// Registers every ".ttf" file under "fonts" with the application's text
// system in one call, in table order. Returns the first error: a file that
// does not load (and then nothing is registered) or the text system's.
xstd::Result<void> init(zuda::app::App& cx);

}  // namespace app_asset_manager

}  // namespace lomira_ai_chat
