/*
 * Checks how text is cut into chunks and read back, both through whole ropes and by calling the
 * build functions directly. Many cases use repeated digits, where an offset's last digit is the
 * byte found there, so expected pieces follow from chunk boundaries at multiples of 32. Small
 * helpers turn a walk into strings or lengths to compare. Random text of mixed character widths
 * then sets the batched build against the sequential one, and ranges of a rope against a plain
 * string.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "build.h"
#include "ropex/ropex.h"
#include "ropex/ropex_provider.h"

namespace ropex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// "0123456789" repeated: every byte tells where it is.
std::string digits(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('0' + i % 10));
  return text;
}

std::vector<std::string> pieces_of(ChunkIter iter) {
  std::vector<std::string> pieces;
  while (auto piece = iter.next()) pieces.emplace_back(*piece);
  return pieces;
}

// A walk over the whole rope trims no piece, so piece sizes are chunk lengths.
std::vector<std::size_t> chunk_lengths(const Ropex& rope) {
  std::vector<std::size_t> lengths;
  for (const auto& piece : pieces_of(rope.chunk_iter())) lengths.push_back(piece.size());
  return lengths;
}

std::string text_of(const Ropex& rope) {
  std::string text;
  for (const auto& piece : pieces_of(rope.chunk_iter())) text += piece;
  return text;
}

TEST(Ropex, AnEmptyRopeHasNoChunks) {
  const Ropex rope = Ropex::from("");
  EXPECT_EQ(rope.len(), 0u);
  EXPECT_EQ(rope.chunk_iter().next(), std::nullopt);
  EXPECT_EQ(Ropex().chunk_iter().next(), std::nullopt);
}

TEST(Ropex, TextIsCutIntoChunksOf32BytesNeverInsideACharacter) {
  // The é takes bytes 31 and 32, so a cut at 32 would split it and moves back to 31, leaving 2 +
  // 10 = 12 bytes.
  const std::string two_byte_at_32nd = std::string(31, 'a') + "é" + std::string(10, 'b');
  // The emoji takes bytes 30 to 33; the cut steps back from 32 to 30, leaving 4 + 1 = 5 bytes.
  const std::string four_byte_at_32nd = std::string(30, 'a') + "😀" + "c";
  struct Case {
    std::string text;
    std::vector<std::size_t> lengths;
  };
  for (const Case& c : {Case{digits(70), {32, 32, 6}}, Case{digits(32), {32}}, Case{digits(1), {1}},
                        Case{two_byte_at_32nd, {31, 12}}, Case{four_byte_at_32nd, {30, 5}}}) {
    const Ropex rope = Ropex::from(c.text);
    EXPECT_EQ(chunk_lengths(rope), c.lengths) << c.text;
    EXPECT_EQ(text_of(rope), c.text);
    EXPECT_EQ(rope.len(), c.text.size());
  }
}

TEST(Ropex, APushTopsUpTheLastChunk) {
  struct Case {
    std::string first;
    std::string second;
    std::vector<std::size_t> lengths;
  };
  // The last case needs 16 - 10 = 6 bytes of top-up; the other 94 are cut into 32, 32 and 30.
  for (const Case& c : {
           Case{digits(30), "ab", {32}},                 // everything fits
           Case{digits(30), digits(10), {30, 10}},       // holds 16 or more already: nothing goes in
           Case{digits(10), digits(30), {16, 24}},       // filled up to 16
           Case{digits(10), digits(22), {32}},           // exactly fits
           Case{digits(15), "é" + digits(30), {17, 30}}, // 16 would split the character: 17
           Case{digits(10), digits(100), {16, 32, 32, 30}},
       }) {
    Ropex rope = Ropex::from(c.first);
    rope.push(c.second);
    EXPECT_EQ(chunk_lengths(rope), c.lengths) << c.first << " + " << c.second;
    EXPECT_EQ(text_of(rope), c.first + c.second);
  }
}

TEST(Ropex, PushingNothingChangesNothing) {
  Ropex rope = Ropex::from(digits(40));
  rope.push("");
  EXPECT_EQ(chunk_lengths(rope), (std::vector<std::size_t>{32, 8}));
}

TEST(Ropex, CopiesAreIndependent) {
  const Ropex original = Ropex::from(digits(40));
  Ropex copy = original;
  // The last chunk holds 8 bytes and takes all 3, so this push changes a chunk that both ropes
  // started with.
  copy.push("abc");
  EXPECT_EQ(text_of(original), digits(40));
  EXPECT_EQ(text_of(copy), digits(40) + "abc");
}

TEST(ChunkIter, ARangeInsideOneChunkIsOnePiece) {
  const Ropex rope = Ropex::from(digits(70));
  EXPECT_THAT(pieces_of(rope.chunk_iter_from_range(10, 20)), ElementsAre("0123456789"));
}

TEST(ChunkIter, ARangeAcrossAChunkBoundaryEndsEachPieceThere) {
  const Ropex rope = Ropex::from(digits(70));
  EXPECT_THAT(pieces_of(rope.chunk_iter_from_range(30, 40)), ElementsAre("01", "23456789"));
  // Offset 32 falls on the digit 2, as offset 2 does, so this substring equals the whole second
  // chunk.
  EXPECT_THAT(pieces_of(rope.chunk_iter_from_range(32, 64)), ElementsAre(digits(34).substr(2)));
  EXPECT_THAT(pieces_of(rope.chunk_iter_from_range(20, 20)), IsEmpty());
}

TEST(ChunkIter, ARangeBeyondTheRopeEndsWhereTheRopeDoes) {
  const Ropex rope = Ropex::from(digits(70));
  EXPECT_THAT(pieces_of(rope.chunk_iter_from_range(60, 500)), ElementsAre("0123", "456789"));
  // A start past the text leaves the cursor without a chunk, which ends the walk at once.
  EXPECT_THAT(pieces_of(rope.chunk_iter_from_range(80, 500)), IsEmpty());
}

TEST(ChunkIter, PeekDoesNotMove) {
  const Ropex rope = Ropex::from(digits(70));
  auto iter = rope.chunk_iter_from_range(5, 40);
  EXPECT_EQ(iter.peek(), digits(32).substr(5));
  EXPECT_EQ(iter.peek(), digits(32).substr(5));
  EXPECT_EQ(iter.offset(), 5u);
  // Only next() advances: 5 + 27 bytes reach the boundary at 32, and the piece after it stops at
  // the range's end, 40.
  EXPECT_EQ(iter.next(), digits(32).substr(5));
  EXPECT_EQ(iter.offset(), 32u);
  EXPECT_EQ(iter.peek(), "23456789");
}

TEST(ChunkIter, SeeksBackwardsForwardsAndClampsToTheRange) {
  const std::string text = digits(1000);
  const Ropex rope = Ropex::from(text);
  auto iter = rope.chunk_iter_from_range(10, 900);
  // Ten pieces reach offset 320: 22 bytes up to the boundary at 32, then nine full chunks.
  for (int i = 0; i < 10; ++i) iter.next();

  iter.seek(50);  // backwards: restarts from the root
  EXPECT_EQ(iter.offset(), 50u);
  EXPECT_EQ(iter.next(), text.substr(50, 14));

  iter.seek(500);  // forwards from where it is
  EXPECT_EQ(iter.next(), text.substr(500, 12));

  iter.seek(3);  // before the range: its start
  EXPECT_EQ(iter.offset(), 10u);
  EXPECT_EQ(iter.next(), text.substr(10, 22));

  iter.seek(5000);  // after the range: its end, and nothing more
  EXPECT_EQ(iter.offset(), 900u);
  EXPECT_EQ(iter.next(), std::nullopt);

  iter.seek(896);  // at a chunk boundary: the chunk that starts there
  // The chunk runs on to 928, but the range ends at 900, so 4 bytes remain.
  EXPECT_EQ(iter.next(), text.substr(896, 4));
  EXPECT_EQ(iter.next(), std::nullopt);
}

TEST(ChunkIterDeathTest, ARangeMustNotStartAfterItsEnd) {
  const Ropex rope = Ropex::from(digits(70));
  // The constructor makes the check, so creating the walk is enough to stop the program.
  EXPECT_DEATH(rope.chunk_iter_from_range(20, 10), "chunk range 20..10 starts after its end");
}

TEST(Build, FromFortyEightPiecesOnTheChunksAreBuiltInParallel) {
  // 47 full pieces make 47 * 32 = 1504 bytes; one byte more makes a 48th piece, which still fits
  // in a single batch.
  const std::string sequential_text(1504, 'a');
  const std::string parallel_text(1505, 'a');
  EXPECT_EQ(cut_pieces(sequential_text).size(), kParallelBuildMinPieces - 1);
  EXPECT_EQ(cut_pieces(parallel_text).size(), kParallelBuildMinPieces);

  std::vector<std::size_t> expected(47, 32);
  EXPECT_EQ(chunk_lengths(Ropex::from(sequential_text)), expected);
  expected.push_back(1);
  EXPECT_EQ(chunk_lengths(Ropex::from(parallel_text)), expected);
}

// Text of one- to four-byte characters in random order.
std::string random_text(std::size_t length, unsigned seed) {
  static constexpr const char* kCharacters[] = {"a", "b", " ", "\n", "é", "ß", "→", "中", "😀", "𝄞"};
  std::mt19937 random(seed);
  // Whole characters are added, so the text may run up to 3 bytes past `length`.
  std::string text;
  while (text.size() < length) text += kCharacters[random() % std::size(kCharacters)];
  return text;
}

TEST(Build, ParallelAndSequentialBuildsGiveTheSameChunks) {
  // A piece other than the last has 29 to 32 bytes here, so there are at least 62,500 of them,
  // more than 30 batches of 2048.
  const std::string text = random_text(2'000'000, 1);
  const auto pieces = cut_pieces(text);
  ChunkTree sequential;
  append_pieces_sequential(sequential, pieces);
  ChunkTree parallel;
  append_pieces_parallel(parallel, pieces);

  std::vector<std::string_view> sequential_chunks;
  for (const Chunk& chunk : sequential) sequential_chunks.push_back(chunk.text());
  std::vector<std::string_view> parallel_chunks;
  for (const Chunk& chunk : parallel) parallel_chunks.push_back(chunk.text());
  EXPECT_EQ(parallel_chunks, sequential_chunks);
  EXPECT_EQ(parallel.summary(), text.size());
  EXPECT_EQ(text_of(Ropex::from(text)), text);
}

// Many pushes of random sizes read back through random ranges, compared with
// the plain string.
TEST(ChunkIter, RandomRangesOfARopeBuiltByManyPushesReadBackTheText) {
  std::mt19937 random(3);
  std::string text;
  Ropex rope;
  while (text.size() < 200'000) {
    // About one push in four asks for up to 4999 bytes, and those past roughly 1500 reach the
    // batched build; the others ask for at most 59 and mainly exercise the top-up.
    const std::string more = random_text(random() % (random() % 4 == 0 ? 5000 : 60), random());
    text += more;
    rope.push(more);
  }
  ASSERT_EQ(rope.len(), text.size());
  ASSERT_EQ(text_of(rope), text);
  for (const std::size_t length : chunk_lengths(rope)) ASSERT_LE(length, Chunk::kCapacity);

  // Skips continuation bytes, so that ranges start and end between characters; an offset at or
  // past the end stays as it is.
  const auto boundary_at_or_after = [&](std::size_t at) {
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
  };
  auto iter = rope.chunk_iter();
  for (int i = 0; i < 300; ++i) {
    const std::size_t a = boundary_at_or_after(random() % text.size());
    // This end may lie beyond the text; the range and substr both stop where the text does.
    const std::size_t b = boundary_at_or_after(a + random() % 3000);
    std::string read;
    for (auto range = rope.chunk_iter_from_range(a, b); auto piece = range.next();) read += *piece;
    ASSERT_EQ(read, text.substr(a, b - a)) << a << ".." << b;

    iter.seek(a);
    ASSERT_EQ(iter.offset(), a);
    // Where the chunk ends is not known here, so the piece is only checked to be a prefix; at the
    // end of the text it is empty.
    ASSERT_TRUE(text.substr(a).starts_with(iter.next().value_or("")));
  }
}

TEST(RopexProvider, ReadsFromAnyOffsetAndHandsOutNodeTextAsBytes) {
  const std::string text = digits(100);
  RopexProvider provider(Ropex::from(text));

  EXPECT_EQ(provider.read(0), text.substr(0, 32));
  EXPECT_EQ(provider.read(40), text.substr(40, 24));
  EXPECT_EQ(provider.read(10), text.substr(10, 22));
  EXPECT_EQ(provider.read(100), "");
  EXPECT_EQ(provider.read(1000), "");

  // The range touches three chunks, giving pieces of 2, 32 and 6 bytes.
  auto bytes = provider.text(30, 70);
  std::string node_text;
  while (auto piece = bytes.next()) node_text.append(piece->begin(), piece->end());
  EXPECT_EQ(node_text, text.substr(30, 40));
}

}  // namespace
}  // namespace ropex
