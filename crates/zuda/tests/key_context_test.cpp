/*
 * Checks how a key context is read from text and how it grows afterwards. Entries keep insertion
 * order and have unique keys, and the first entry for a key stays whichever way a later one
 * arrives. The tests flatten a context to strings, so contents and order are compared together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "zuda/keymap/key_context.h"

namespace zuda::keymap {
namespace {

// "key" or "key=value" per entry, in order.
std::vector<std::string> describe(const KeyContext& context) {
  // The value is optional, and an empty value differs from none: "x=" prints with its equals sign,
  // a bare "x" without.
  std::vector<std::string> entries;
  for (const ContextEntry& entry : context.entries())
    entries.push_back(entry.value ? fmt::format("{}={}", entry.key, *entry.value) : entry.key.to_string());
  return entries;
}

TEST(KeyContext, ParsesNamesAndPairs) {
  using ::testing::ElementsAre;
  using ::testing::IsEmpty;
  EXPECT_THAT(describe(*KeyContext::parse("Editor mode=full")), ElementsAre("Editor", "mode=full"));
  EXPECT_THAT(describe(*KeyContext::parse("a = b")), ElementsAre("a=b"));
  EXPECT_THAT(describe(*KeyContext::parse("x=")), ElementsAre("x="));
  EXPECT_THAT(describe(*KeyContext::parse("Pane Pane")), ElementsAre("Pane"));
  EXPECT_THAT(describe(*KeyContext::parse("mode=full mode=half")), ElementsAre("mode=full"));
  // Separators include tab, newline and the no-break space U+00A0, and names may hold letters
  // outside ASCII.
  EXPECT_THAT(describe(*KeyContext::parse("\t os=linux\u00A0Über_2 \n")), ElementsAre("os=linux", "Über_2"));
  EXPECT_THAT(describe(*KeyContext::parse("")), IsEmpty());
}

// The error carries the full input as well as the first character that doesn't fit, so "Editor,
// Pane" is reported for its comma.
TEST(KeyContext, TextOutsideTheGrammarFailsNamingIt) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"Editor, Pane", "invalid key context \"Editor, Pane\": unexpected character ','"},
      {"a.b", "invalid key context \"a.b\": unexpected character '.'"},
      {"mode=full!", "invalid key context \"mode=full!\": unexpected character '!'"},
      {"(", "invalid key context \"(\": unexpected character '('"},
  };
  for (const auto& c : cases) {
    const auto parsed = KeyContext::parse(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

// After "os" is set to linux, neither setting it to macos nor adding it as a bare name changes the
// entry.
TEST(KeyContext, AddSetAndExtendNeverOverwrite) {
  KeyContext context;
  context.set("os", "linux");
  context.add("Editor");
  context.set("os", "macos");
  context.add("os");
  EXPECT_THAT(describe(context), ::testing::ElementsAre("os=linux", "Editor"));

  KeyContext other = *KeyContext::parse("Editor=x mode=full os=other Pane");
  // Of the four incoming entries two have keys already present. "Editor=x" doesn't even give a
  // value to the existing bare Editor, and just mode and Pane are appended.
  context.extend(other);
  EXPECT_THAT(describe(context), ::testing::ElementsAre("os=linux", "Editor", "mode=full", "Pane"));
  EXPECT_TRUE(context.contains("mode"));
  // The lookup goes by key, so the value "full" isn't found.
  EXPECT_FALSE(context.contains("full"));
}

}  // namespace
}  // namespace zuda::keymap
