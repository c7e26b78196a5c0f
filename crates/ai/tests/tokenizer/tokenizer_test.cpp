/*
 * Checks the o200k tokenizer against fixed token lists, against round trips through decode, and
 * against a slow reference encoder written out here. The reference learns the vocabulary by
 * decoding ids one by one, cuts a text with the pattern and merges bytes pair by pair, so it
 * shares decode with the tokenizer but not encode. Random texts come from fixed seeds and are the
 * same in each run. The last test leaves o200k aside and builds tokenizers from damaged byte
 * tables.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ai/tokenizer/tokenizer.h"
#include "xregex/regex.h"

namespace ai::tokenizer {
namespace {

// Reports a failed load with its full error at the place of use. ThreadsShareOneVocabulary relies
// on this giving the same object on each call.
const Tokenizer& o200k() {
  const auto& tokenizer = o200k_base();
  if (!tokenizer) ADD_FAILURE() << tokenizer.error().report();
  return *tokenizer;
}

// Ten digits give four tokens because numbers are cut from the left into groups of at most three:
// 012, 345, 678, 9. The empty text gives no tokens, and count has to agree with the length of
// encode's result.
TEST(O200kBase, EncodesKnownTexts) {
  const struct {
    std::string_view text;
    std::vector<Token> tokens;
  } cases[] = {
      {"hello world", {24912, 2375}},
      {"Hello world!", {13225, 2375, 0}},
      {" tokens", {20290}},
      {"0123456789", {19267, 22901, 30833, 24}},
      {"<|endoftext|> special", {199999, 3582}},
      {"The quick brown fox jumps over the lazy dog.", {976, 4853, 19705, 68347, 65613, 1072, 290, 29082, 6446, 13}},
      {"", {}},
  };
  for (const auto& [text, tokens] : cases) {
    EXPECT_EQ(o200k().encode(text), tokens) << text;
    EXPECT_EQ(o200k().count(text), tokens.size()) << text;
  }
}

// The single letter in front is one token, which puts the two adjacent special tokens at 1 and 2.
// The last marker lacks its closing "|>" and has to pass as ordinary text; how it splits is left
// open, so the size check only keeps the indexing in range.
TEST(O200kBase, SpecialTokensAnywhereBecomeTheirIds) {
  const std::vector<Token> tokens = o200k().encode("a<|endofprompt|><|endoftext|>b<|endoftext");
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_EQ(tokens[1], 200018u);
  EXPECT_EQ(tokens[2], 199999u);
  EXPECT_EQ(*o200k().decode(tokens), "a<|endofprompt|><|endoftext|>b<|endoftext");
}

// Texts drawn from scripts, emoji, digits, punctuation, contractions and runs
// of white space (no U+FEFF or U+180E, where regular-expression engines
// disagree on what white space is) come back unchanged.
TEST(O200kBase, DecodeInvertsEncode) {
  const std::vector<std::string> atoms = {
      "hello", "World", "'s", "'LL", " ", "  ", "\t", "\n", "\r\n", "\n\n\n", "        ", "\u00a0", "\u3000",
      "123", "4567", ".", "!?", "/*", "->", "日本語", "中文字", "한국어", "Ελληνικά", "русский", "עברית",
      "العربية", "हिन्दी", "🙂", "👩‍💻", "🇫🇷", "e\u0301", "<|", "|>", "<|endoftext|>", "ﬁ", "ǅ"};
  std::mt19937 random(20261215);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Gives 0 to 39 atoms, so the empty text can occur too. Atoms are joined without a separator,
    // which makes runs that no atom holds by itself, such as longer stretches of white space.
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += atoms[random() % atoms.size()];
    const auto decoded = o200k().decode(o200k().encode(text));
    ASSERT_TRUE(decoded) << decoded.error().report();
    ASSERT_EQ(*decoded, text);
  }
}

// The inputs are a lone 0xff, a lead byte with nothing after it, a cut three-byte sequence with
// stray continuation bytes, and a zero byte. The first literal is split before "b" because \xff
// would otherwise take the b as one more hex digit.
TEST(O200kBase, BytesThatAreNotUtf8SurviveTheRoundTrip) {
  for (const std::string& text : {std::string("a\xff"
                                             "b"),
                                 std::string("\xc3"), std::string("x \xe2\x82 y\x80\x80"), std::string(1, '\0')}) {
    const auto decoded = o200k().decode(o200k().encode(text));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, text);
  }
}

// Maps the bytes of each ordinary token to its rank, the inverse of decode. The map is built on
// the first call, at the cost of some 200,000 decodes, and kept for the life of the process. Later
// calls do not look at `tokenizer`, so all callers must pass the same vocabulary.
const std::map<std::string, Token>& ranks_of(const Tokenizer& tokenizer) {
  static const std::map<std::string, Token> ranks = [&] {
    std::map<std::string, Token> all;
    // The bound leaves out the special tokens 199999 and 200018 as well as 199998, which decode
    // refuses.
    for (Token rank = 0; rank < 199998; ++rank) all.emplace(*tokenizer.decode(std::vector<Token>{rank}), rank);
    return all;
  }();
  return ranks;
}

// The merging of long pieces, checked against the plain definition: merge
// the lowest-ranked adjacent pair, leftmost on ties, until none is a token.
std::vector<Token> merge_by_definition(const Tokenizer& tokenizer, std::string_view piece) {
  const auto& ranks = ranks_of(tokenizer);
  std::vector<std::string> parts;
  // Starts from bytes, not characters, so input that is not ASCII is merged in the same way. Each
  // single byte must have a rank of its own, or the lookup at the end would throw.
  for (char c : piece) parts.emplace_back(1, c);
  while (true) {
    // An index of parts.size() means that no pair was found. It cannot clash with a real one,
    // since the last pair starts at parts.size() - 2.
    std::size_t best = parts.size();
    Token best_rank = std::numeric_limits<Token>::max();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const auto found = ranks.find(parts[i] + parts[i + 1]);
      // The strict comparison keeps the leftmost of equal ranks: in "aaaa" all three pairs are
      // "aa", and the one at index 0 is merged first.
      if (found != ranks.end() && found->second < best_rank) {
        best = i;
        best_rank = found->second;
      }
    }
    if (best == parts.size()) break;
    // Each round leaves one part fewer, so the loop ends. The merged part was just found in
    // `ranks`, which is why the lookup below succeeds for it.
    parts[best] += parts[best + 1];
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  std::vector<Token> tokens;
  for (const std::string& part : parts) tokens.push_back(ranks.at(part));
  return tokens;
}

// Long repeats make many pairs of equal rank, so the handling of ties shows in the result.
// merge_by_definition does not cut its input, so a string that the pattern would split into
// several pieces does not belong in this list.
TEST(O200kBase, LongPiecesMergeByLowestRankLeftmostFirst) {
  // Each is one piece of the pattern.
  for (const std::string& piece : {std::string(1000, ' '), std::string(333, '\t') + std::string(77, ' '),
                                  std::string(500, 'a'), std::string(200, 'z') + "ab", std::string("abababababababababab")}) {
    EXPECT_EQ(o200k().encode(piece), merge_by_definition(o200k(), piece)) << piece.substr(0, 8);
  }
}

// A whole text by the plain definition: cut by the vocabulary's pattern
// (written out here as its file gives it), each piece a token whole or else
// merged as above. For valid UTF-8 without special tokens.
std::vector<Token> encode_by_definition(const Tokenizer& tokenizer, std::string_view text) {
  // Compiled once and kept. The order of the alternatives matters, as the first that matches wins.
  // `\s+(?!\S)` leaves the last space of a run to the word after it: three spaces and "x" are cut
  // into two spaces and " x".
  static const xregex::Regex pattern = xregex::Regex::fixed(
      R"([^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+)"
      R"(('s|'S|'t|'T|'re|'rE|'Re|'RE|'ve|'vE|'Ve|'VE|'m|'M|'ll|'lL|'Ll|'LL|'d|'D)?)"
      R"(|[^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*)"
      R"(('s|'S|'t|'T|'re|'rE|'Re|'RE|'ve|'vE|'Ve|'VE|'m|'M|'ll|'lL|'Ll|'LL|'d|'D)?)"
      R"(|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n/]*|\s*[\r\n]+|\s+(?!\S)|\s+)");
  std::vector<Token> tokens;
  for (const xregex::Match& match : pattern.find_all(text)) {
    // The whole piece is looked up first because merging pair by pair need not arrive at a token
    // that the vocabulary holds for the full piece.
    const auto whole = ranks_of(tokenizer).find(std::string(match.text()));
    const auto merged = whole != ranks_of(tokenizer).end() ? std::vector<Token>{whole->second}
                                                           : merge_by_definition(tokenizer, match.text());
    tokens.insert(tokens.end(), merged.begin(), merged.end());
  }
  return tokens;
}

// Texts of words, contractions, numbers, code, scripts, emoji and runs of
// white space up to a few hundred bytes, each piece coming back several
// times in a text as in real ones, encode as the plain definition says.
TEST(O200kBase, EncodesAsThePlainDefinition) {
  const std::vector<std::string> atoms = {
      "Hello", " world", "they'll", " WASN'T", "'re", "o'clock", " 1234567", "3.14", " -42", "0x1F", "٣٤٥",
      "std::vector<int>", " {\n", "    return x;", "//", "->", " ...", "—", "``` ", "| col |", "|-----|",
      "東京都は日本の首都", "北京是首都，", "서울은 수도", "Ελληνικά", " русский", "العربية", "हिन्दी", "e\u0301",
      "🎉", "🎉🎉", " 👋🏽", "👩‍💻", "🇯🇵", "🙏", " ", "  ", "\t", "\n", "\r\n", "\n\n\n", " \n ", "\u00a0",
      "\u3000", std::string(7, ' '), std::string(40, ' '), std::string(257, ' '), std::string(33, '\t'),
      std::string(100, ' ') + "\n" + std::string(20, '\t') + "\n", "\n        \n    "};
  std::mt19937 random(20261216);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    // Gives 10 to 69 atoms. None of them is a special token's marker, which the reference would
    // cut up as ordinary text.
    const int length = 10 + static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) text += atoms[random() % atoms.size()];
    ASSERT_EQ(o200k().encode(text), encode_by_definition(o200k(), text)) << text;
    ASSERT_EQ(o200k().count(text), o200k().encode(text).size());
  }
}

// A valid token precedes the bad one, so decode has to refuse the list instead of returning its
// readable part. The ids are one just below the first special token, one between the two special
// tokens, and one too large for a signed 32-bit integer.
TEST(O200kBase, DecodeRefusesTokensOutsideTheVocabulary) {
  EXPECT_EQ(*o200k().decode(std::vector<Token>{200018}), "<|endofprompt|>");
  for (const Token token : {199998u, 200000u, 4000000000u}) {
    const auto decoded = o200k().decode(std::vector<Token>{24912, token});
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message(), fmt::format("token {} is not in the vocabulary", token));
  }
}

// Each thread writes only its own elements of vectors sized beforehand, so no lock is needed, and
// the join makes the results visible before they are read. `i` is captured by copy because the
// loop changes it while the threads run.
TEST(O200kBase, ThreadsShareOneVocabulary) {
  std::vector<std::thread> threads;
  std::vector<const Tokenizer*> seen(4);
  std::vector<std::size_t> counts(4);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      seen[i] = &*o200k_base();
      counts[i] = seen[i]->count("The quick brown fox jumps over the lazy dog.");
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i], &o200k());
    EXPECT_EQ(counts[i], 10u);
  }
}

// The lengths given to std::string are needed because a literal would otherwise end at its first
// zero byte; "BPE1", four length bytes and "abc" make 11. All cases share one message, so the test
// shows that a table is refused but not which check refused it.
TEST(VocabularyTable, DamagedTablesAreRefused) {
  const auto table = [](std::string bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  const std::string word_zero("\0\0\0\0", 4);
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"other magic", table("BPE2" + word_zero)},
      {"ends in the pattern", table(std::string("BPE1\x09\0\0\0abc", 11))},
      {"pattern does not compile", table(std::string("BPE1\x01\0\0\0(", 9) + word_zero + word_zero)},
      {"no tokens", table(std::string("BPE1\x01\0\0\0a", 9) + word_zero + word_zero)},
      {"bytes missing", table(std::string("BPE1\x01\0\0\0a", 9) + word_zero + std::string("\x01\0\0\0", 4) +
                              word_zero + std::string("\x05\0\0\0", 4) + "ab")},
      {"not every byte a token", table(std::string("BPE1\x01\0\0\0a", 9) + word_zero + std::string("\x01\0\0\0", 4) +
                                       word_zero + std::string("\x01\0\0\0", 4) + "a")},
  };
  for (const auto& [name, bytes] : cases) {
    const auto tokenizer = Tokenizer::from_table(bytes);
    ASSERT_FALSE(tokenizer) << name;
    EXPECT_EQ(tokenizer.error().message(), "reading a vocabulary table") << name;
  }
}

}  // namespace
}  // namespace ai::tokenizer
