#pragma once

// ClipboardItem: the value exchanged with the system clipboard. The App
// writes and reads it through the platform, which converts it to and from the
// native clipboard. Text inputs copy with new_string and paste with text().

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zuda/image/image.h"

namespace zuda::clipboard {

// Text, with an optional metadata string the platform keeps beside it.
struct ClipboardString {
  std::string text;
  std::optional<std::string> metadata;

  friend bool operator==(const ClipboardString&, const ClipboardString&) = default;
};

using ClipboardEntry = std::variant<ClipboardString, image::Image>;

class ClipboardItem {
 public:
  explicit ClipboardItem(std::vector<ClipboardEntry> entries = {}) : entries_(std::move(entries)) {}
  // One string entry holding `text`, no metadata; the text is moved in.
  ClipboardItem(std::string&& text);  // NOLINT: an owned string converts to an item

  static ClipboardItem new_string(std::string text) { return ClipboardItem(std::move(text)); }

  // The texts of all string entries in entry order, joined with nothing in
  // between; none when the item holds no string entry.
  std::optional<std::string> text() const;

  const std::vector<ClipboardEntry>& entries() const { return entries_; }

  friend bool operator==(const ClipboardItem&, const ClipboardItem&) = default;

 private:
  std::vector<ClipboardEntry> entries_;
};

}  // namespace zuda::clipboard
