/*
 * Shortens UTF-8 text to a number of characters, not bytes, for debug output and log previews.
 */
#include "xstd/truncate.h"

#include "utf8_walk.h"
#include "xstd/shared_string.h"

namespace xstd {

std::string truncate_text(std::string_view text, std::size_t limit) {
  // Find where the character after the limit starts before copying anything.
  std::size_t count = 0;
  std::size_t cut = text.size();
  detail::walk_utf8(text, [&](std::size_t offset, detail::Utf8Char) {
    // Only a character beyond the limit sets the cut, so a text of exactly `limit` characters
    // comes back without dots: with limit 3, "abc" stays and "abcd" becomes "abc...".
    if (count == limit) {
      cut = offset;
      return false;
    }
    ++count;
    return true;
  });
  if (cut == text.size()) return std::string(text);
  std::string shortened;
  shortened.reserve(cut + 3);
  shortened.append(text.substr(0, cut)).append("...");
  return shortened;
}

std::string debug_text(std::string_view text) { return truncate_text(text, kDebugTextLimit); }

std::string log_preview(std::string_view text) { return debug_quoted(truncate_text(text, kLogPreviewLimit)); }

}  // namespace xstd
