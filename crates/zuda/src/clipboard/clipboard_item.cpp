/*
 * Builds a clipboard item from plain text and joins its string entries back together.
 */
#include "zuda/clipboard/clipboard_item.h"

namespace zuda::clipboard {

ClipboardItem::ClipboardItem(std::string&& text) {
  entries_.emplace_back(ClipboardString{std::move(text), std::nullopt});
}

std::optional<std::string> ClipboardItem::text() const {
  std::optional<std::string> joined;
  for (const ClipboardEntry& entry : entries_) {
    if (const auto* string = std::get_if<ClipboardString>(&entry)) {
      // Nullopt means no string entry at all; an empty string entry still gives an empty text.
      if (!joined) joined.emplace();
      joined->append(string->text);
    }
  }
  return joined;
}

}  // namespace zuda::clipboard
