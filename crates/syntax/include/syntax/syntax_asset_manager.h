#pragma once

// SyntaxAssetManager: the files built in with the highlighter, the ten
// styles of the code font (Lilex) under "fonts/lilex/", sorted by path. The
// bytes are read in place from the program image.
//
// `syntax_asset_manager::init` registers the fonts with the application's
// text system; from then on code can name the family "Lilex". Start-up calls
// it once, after creating the syntax manager, and treats its error as fatal.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "xstd/embedded_file.h"
#include "xstd/error.h"
#include "zuda/Forward.h"

namespace syntax {

class SyntaxAssetManager {
 public:
  // Every file, sorted by path.
  static std::span<const xstd::EmbeddedFile> files();
  // The file at `path` ("fonts/lilex/Lilex-Bold.ttf"; backslashes read as
  // slashes), else none.
  static std::optional<xstd::EmbeddedFile> get(std::string_view path);
};

namespace syntax_asset_manager {

// The fonts of `table` (sorted by path): every file whose path starts with
// "fonts" and ends with ".ttf", in table order, each looked up by its path.
// The bytes stay in the table. Error: "could not find asset at path
// \"<path>\"", and then no font at all.
xstd::Result<std::vector<std::span<const std::uint8_t>>> font_files(std::span<const xstd::EmbeddedFile> table);

// Hands the fonts of SyntaxAssetManager's table to the text system in one
// call, and returns the text system's answer.
xstd::Result<void> init(zuda::app::App& cx);

}  // namespace syntax_asset_manager

}  // namespace syntax
