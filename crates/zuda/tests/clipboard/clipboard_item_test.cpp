/*
 * Checks how ClipboardItem derives its plain text from a list of entries, and that image ids
 * depend on content. Entries are either strings with optional metadata or images.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zuda/clipboard/clipboard_item.h"

namespace zuda::clipboard {
namespace {

ClipboardEntry text(std::string value) { return ClipboardString{std::move(value), std::nullopt}; }
ClipboardEntry picture() { return image::Image::from_bytes(image::ImageFormat::Png, {0x89, 'P', 'N', 'G'}); }

TEST(ClipboardItem, NewStringHoldsOneEntryWithoutMetadata) {
  const ClipboardItem item = ClipboardItem::new_string("abc");
  ASSERT_EQ(item.entries().size(), 1u);
  EXPECT_EQ(std::get<ClipboardString>(item.entries()[0]), (ClipboardString{"abc", std::nullopt}));
  EXPECT_EQ(item.text(), "abc");
  EXPECT_EQ(ClipboardItem(std::string("abc")), item);
}

// Strings are joined in order without a separator, and images in between are skipped. An item with
// no string entry has no text at all, which differs from having empty text.
TEST(ClipboardItem, TextJoinsTheStringEntries) {
  struct Case {
    std::vector<ClipboardEntry> entries;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {{text("a"), text("b")}, "ab"},
      {{picture()}, std::nullopt},
      {{text("a"), picture(), text("b")}, "ab"},
      {{text("")}, ""},
      {{}, std::nullopt},
      {{ClipboardString{"x", "metadata"}}, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipboardItem(c.entries).text(), c.text);
}

// Images built separately from equal bytes share an id; changing the last byte from 3 to 4 gives
// another.
TEST(Image, IdentifierFollowsTheBytes) {
  using image::Image;
  using image::ImageFormat;
  EXPECT_EQ(Image::from_bytes(ImageFormat::Png, {1, 2, 3}).id(), Image::from_bytes(ImageFormat::Png, {1, 2, 3}).id());
  EXPECT_NE(Image::from_bytes(ImageFormat::Png, {1, 2, 3}).id(), Image::from_bytes(ImageFormat::Png, {1, 2, 4}).id());
}

}  // namespace
}  // namespace zuda::clipboard
