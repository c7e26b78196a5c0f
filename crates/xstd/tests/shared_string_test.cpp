/*
 * Tests a text value that is either a view of static characters or a share in one heap block,
 * together with its block type, hashing, formatting, JSON support and a URI type. Equal data()
 * addresses prove that a copy, move or hand-over did not duplicate the bytes, and is_shared()
 * tells the two forms apart. Comparison, hashing and printing must not depend on the form, so
 * several tests pair a literal with a block of the same text.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/core.h>

#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"
#include "xstd/shared_uri.h"

namespace xstd {
namespace {

constexpr std::string_view kLiteral = "hello";

// Going through an owned std::string forces the shared form; a literal passed directly would stay
// a static view.
SharedString shared(std::string_view text) { return SharedString(std::string(text)); }

TEST(SharedString, FormsAreTheLiteralViewOrOneSharedBlock) {
  SharedString literal = "hello";
  EXPECT_FALSE(literal.is_shared());
  EXPECT_EQ(literal.view(), "hello");

  // The address is unchanged, so the characters are borrowed and have to outlive each SharedString
  // that views them.
  SharedString from_static = SharedString::from_static(kLiteral);
  EXPECT_FALSE(from_static.is_shared());
  EXPECT_EQ(from_static.data(), kLiteral.data());

  std::string owned = "hello";
  SharedString moved_in = std::move(owned);
  EXPECT_TRUE(moved_in.is_shared());
  EXPECT_EQ(moved_in, "hello");

  // A string_view does not say how long its characters live, so this constructor copies them into
  // a block; from_static is the explicit way to borrow.
  SharedString copied_in(std::string_view("hello"));
  EXPECT_TRUE(copied_in.is_shared());

  SharedString empty;
  EXPECT_FALSE(empty.is_shared());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, "");
}

TEST(SharedString, CopiesNeverCopyTheText) {
  const SharedString literal = "label";
  const SharedString literal_copy = literal;
  EXPECT_EQ(literal_copy.data(), literal.data());

  const SharedString original = shared("a label long enough to live on the heap anyway");
  std::vector<SharedString> copies(8, original);
  for (const SharedString& copy : copies) {
    EXPECT_TRUE(copy.is_shared());
    EXPECT_EQ(copy.data(), original.data());
  }
  copies.clear();
  // The block outlives the copies while the original holds it.
  EXPECT_EQ(original, "a label long enough to live on the heap anyway");
}

TEST(SharedString, MovedFromIsEmptyAndTheBlockMovesWithTheValue) {
  SharedString source = shared("moving");
  // The address is taken before the move, because the source is empty afterwards.
  const char* bytes = source.data();
  SharedString target = std::move(source);
  EXPECT_EQ(target.data(), bytes);
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): moved-from is the empty text
  EXPECT_FALSE(source.is_shared());
}

TEST(SharedString, TextBlockHandOverCopiesOnlyTheStaticForm) {
  SharedString from_shared = shared("block");
  const char* bytes = from_shared.data();
  // A shared text gives up its block as it stands, so the address stays the same here and on the
  // way back.
  TextBlock block = std::move(from_shared).into_text_block();
  EXPECT_EQ(block.data(), bytes);
  EXPECT_EQ(block.view(), "block");

  SharedString back(std::move(block));
  EXPECT_EQ(back.data(), bytes);
  // The block was already moved from above and now yields the unshared empty text. This differs
  // from a block built over zero characters, which still counts as shared in the concat test.
  const SharedString from_moved_block(std::move(block));  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(from_moved_block.empty());
  EXPECT_FALSE(from_moved_block.is_shared());

  SharedString from_literal = "literal";
  const char* literal_bytes = from_literal.data();
  // Static characters belong to no block, so they are copied into a new one and the address
  // changes.
  TextBlock copy = std::move(from_literal).into_text_block();
  EXPECT_NE(copy.data(), literal_bytes);
  EXPECT_EQ(copy.view(), "literal");
}

TEST(SharedString, AConcatenatedBlockHoldsItsPiecesInOrder) {
  EXPECT_EQ(TextBlock::concat({}).view(), "");
  const std::string long_piece(300, 'x');
  const std::vector<std::pair<std::array<std::string_view, 3>, std::string>> cases = {
      {{"", "", ""}, ""},
      {{"ab", "", "cd"}, "abcd"},
      {{"", "é", long_piece}, "é" + long_piece},
  };
  for (const auto& [pieces, expected] : cases) {
    TextBlock block = TextBlock::concat({pieces[0], pieces[1], pieces[2]});
    EXPECT_EQ(block.view(), expected);
    // The block is shared like any other, and taken over without a copy.
    const char* bytes = block.data();
    const SharedString text(std::move(block));
    // This holds for the all-empty row too: the text is empty and yet shared.
    EXPECT_TRUE(text.is_shared());
    EXPECT_EQ(text.data(), bytes);
  }
}

TEST(SharedString, StaticAndSharedFormsCompareAndHashAlike) {
  const SharedString literal = "same text";
  const SharedString block = shared("same text");
  // Guards the premise: with both texts in one form, the checks below would not show that the form
  // is ignored.
  ASSERT_NE(literal.is_shared(), block.is_shared());
  EXPECT_EQ(literal, block);
  // Hash containers need equal keys to hash alike, or a block would not find an entry stored under
  // a literal.
  EXPECT_EQ(std::hash<SharedString>{}(literal), std::hash<SharedString>{}(block));
  EXPECT_EQ(TextHash{}(literal), TextHash{}(std::string_view("same text")));

  // Plain texts compare from either side.
  EXPECT_TRUE(literal == "same text");
  EXPECT_TRUE("same text" == block);
  EXPECT_TRUE(block == std::string("same text"));
  EXPECT_TRUE(std::string_view("same text") == literal);
  EXPECT_FALSE(literal == "same tex");
  EXPECT_FALSE(literal == "Same text");  // bytes, no case folding

  EXPECT_LT(SharedString("abc"), shared("abd"));
  EXPECT_LT(SharedString("ab"), "abc");
  // The first differing byte decides before length does, so "b" sorts after "abc".
  EXPECT_GT(shared("b"), std::string_view("abc"));
}

TEST(SharedString, KeyedMapsAreSearchedWithPlainText) {
  // Lookup by plain text needs both a transparent hash and a transparent equality; with them find
  // takes a string_view without building a SharedString.
  std::unordered_map<SharedString, int, TextHash, std::equal_to<>> by_hash;
  by_hash.emplace(SharedString("static"), 1);
  by_hash.emplace(shared("shared"), 2);
  std::string_view probe = "shared";
  ASSERT_NE(by_hash.find(probe), by_hash.end());
  EXPECT_EQ(by_hash.find(probe)->second, 2);
  EXPECT_EQ(by_hash.find(std::string_view("static"))->second, 1);
  EXPECT_TRUE(by_hash.contains(SharedString(std::string_view("static"))));
  EXPECT_FALSE(by_hash.contains(std::string_view("absent")));

  std::map<SharedString, int, std::less<>> ordered{{SharedString("b"), 2}, {shared("a"), 1}};
  EXPECT_EQ(ordered.begin()->first, "a");
  EXPECT_EQ(ordered.find(std::string_view("b"))->second, 2);

  // With the default hash and equality, the literal given to at() is first converted to a
  // SharedString key.
  std::unordered_map<SharedString, int> plain{{shared("x"), 1}};
  EXPECT_EQ(plain.at("x"), 1);
}

TEST(SharedString, CountIsSafeAcrossThreads) {
  const SharedString original = shared("shared between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Capturing by value gives each thread its own share of the block, and the loop then takes and
    // drops further shares concurrently.
    threads.emplace_back([original] {
      for (int i = 0; i < 10000; ++i) {
        SharedString copy = original;
        SharedString other = std::move(copy);
        if (other != "shared between threads") std::abort();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // After 4 * 10000 copies have come and gone, the original must still hold its text; a lost count
  // update could have freed the block early.
  EXPECT_EQ(original, "shared between threads");
}

TEST(SharedString, DisplayFormIgnoresOptionsAndDebugFormQuotes) {
  const SharedString text = "abc";
  // Width 10 adds no padding, and in the next check the precision .1 does not cut the text to "a".
  EXPECT_EQ(fmt::format("[{:10}]", text), "[abc]");
  EXPECT_EQ(fmt::format("[{:>10.1}]", shared("abc")), "[abc]");
  EXPECT_EQ(fmt::format("{:?}", SharedString(R"(say "hi")")), R"("say \"hi\"")");

  struct Case {
    std::string_view text;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {R"(back\slash)", R"("back\\slash")"},
      {"line\nbreak\ttab\rreturn", R"("line\nbreak\ttab\rreturn")"},
      {std::string_view("nul\0", 4), R"("nul\0")"},
      {"bell\x07 del\x7f", R"("bell\u{7} del\u{7f}")"},
      {"caf\xC3\xA9 'quoted'", "\"caf\xC3\xA9 'quoted'\""},
      {"bad\xFF", R"("bad\xff")"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.text), c.quoted) << c.text;
}

TEST(SharedString, JsonIsAPlainStringAndReadsIntoABlock) {
  const SharedString text = "with \"quotes\" and caf\xC3\xA9";
  const std::string json = json::to_string(text);
  EXPECT_EQ(json, R"("with \"quotes\" and café")");

  const auto read = json::from_str<SharedString>(json);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, text);
  EXPECT_TRUE(read->is_shared());

  EXPECT_EQ(json::to_string(std::vector<SharedString>{"a", shared("b")}), R"(["a","b"])");
}

TEST(SharedString, JsonOtherThanAStringFailsWithTheReadersError) {
  for (const char* not_a_string : {"12", "null", "[\"a\"]", "{}"}) {
    // The std::string reader supplies the expected error, so the two readers must agree whatever
    // the wording is.
    const auto expected = json::from_str<std::string>(not_a_string);
    const auto read = json::from_str<SharedString>(not_a_string);
    ASSERT_FALSE(read) << not_a_string << " was read as text";
    EXPECT_EQ(read.error(), expected.error());
  }
}

TEST(SharedString, OwnedStringsConvertThroughIntoSharedString) {
  static_assert(IntoSharedString<std::string>);
  static_assert(!IntoSharedString<int>);
  SharedString text = into_shared_string(std::string("owned"));
  EXPECT_TRUE(text.is_shared());
  EXPECT_EQ(text.to_string(), "owned");
}

TEST(SharedString, ConstantsNeedNoRunTimeInitialisation) {
  // constinit makes the build fail if this constructor cannot run at compile time, so the constant
  // is ready before any dynamic initialisation.
  static constinit SharedString constant = "constant";
  static_assert(SharedString::from_static("x").size() == 1);
  EXPECT_EQ(constant, "constant");
}

TEST(SharedUri, DisplaysItsTextAndComparesByIt) {
  const SharedUri literal = "https://example.com/a.png";
  const SharedUri block(std::string("https://example.com/a.png"));
  EXPECT_EQ(literal, block);
  EXPECT_EQ(std::hash<SharedUri>{}(literal), std::hash<SharedUri>{}(block));
  // The width of 40 is ignored here too, so the shorter URI gets no padding.
  EXPECT_EQ(fmt::format("{:>40}", literal), "https://example.com/a.png");
  const SharedUri copy = block;
  // Copying a SharedUri shares the block, as copying a SharedString does.
  EXPECT_EQ(copy.view().data(), block.view().data());
}

}  // namespace
}  // namespace xstd
