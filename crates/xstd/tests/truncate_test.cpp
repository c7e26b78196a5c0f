#include <gtest/gtest.h>

#include <string>

#include "xstd/truncate.h"

namespace xstd {
namespace {

TEST(TruncateText, CutsByCharactersAndAddsAnEllipsis) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc..."},
      {"abcdef", 6, "abcdef"},
      {"abcdef", 5, "abcde..."},
      {"abcdef", 0, "..."},
      {"", 0, ""},
      {"", 8, ""},
      // Four two-byte characters are four characters, not eight.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xC3\xA9..."},
      // A four-byte character is never split.
      {"a\xF0\x9F\x98\x80"
       "b",
       2, "a\xF0\x9F\x98\x80..."},
      // Characters, not grapheme clusters: a combining mark counts on its own.
      {"e\xCC\x81x", 1, "e..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_text(c.text, c.limit), c.expected) << c.text << " limit " << c.limit;
  }
}

TEST(DebugText, KeepsNinetySixCharacters) {
  const std::string exact(96, 'x');
  EXPECT_EQ(debug_text(exact), exact);

  const std::string longer = std::string(96, 'x') + "y";
  const std::string shortened = debug_text(longer);
  EXPECT_EQ(shortened.size(), 99u);
  EXPECT_EQ(shortened, std::string(96, 'x') + "...");
}

TEST(LogPreview, ShowsTheStartOfAnyTextQuotedAndNoMore) {
  EXPECT_EQ(log_preview("line\n\"x\""), R"("line\n\"x\"")");
  // A line a server sends, however long, shows its first 512 characters.
  const std::string line = "\xFF" + std::string(50 << 20, 'a');
  EXPECT_EQ(log_preview(line), "\"\\xff" + std::string(kLogPreviewLimit - 1, 'a') + "...\"");
}

}  // namespace
}  // namespace xstd
