// The pace of a streaming reply's stores, replayed on a clock of its own:
// the bytes a reply writes stay bounded by its size, and no piece waits more
// than the pace's second for its store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "lomira_ai_chat/xai_chat/reply_store_pace.h"

namespace lomira_ai_chat::xai_chat {
namespace {

using Instant = ReplyStorePace::Instant;
using std::chrono::milliseconds;

constexpr std::size_t kKB = 1024;

struct Streamed {
  std::size_t bytes_written = 0;
  int writes = 0;
  // The longest a piece waited for a store that holds it.
  Instant::duration longest_unstored{};
};

// A reply of `size` bytes arriving in pieces of `piece` bytes, `per_second`
// of them a second; a store writes the whole content, as a row does. Between
// pieces, the store that waits beside the stream runs at the pace's
// deadline; the end of the stream writes the content once more.
Streamed stream(std::size_t size, std::size_t piece, int per_second) {
  const auto gap = std::chrono::duration_cast<Instant::duration>(std::chrono::seconds(1)) / per_second;
  ReplyStorePace pace;
  Streamed streamed;
  Instant now{std::chrono::hours(1)};
  std::size_t length = 0;
  Instant oldest_unstored{};
  const auto store = [&](Instant at) {
    pace.stored(length, at);
    streamed.bytes_written += length;
    ++streamed.writes;
    streamed.longest_unstored = std::max(streamed.longest_unstored, at - oldest_unstored);
  };
  while (length < size) {
    const Instant next = now + gap;
    if (length != pace.stored_length() && pace.deadline() < next) store(pace.deadline());
    now = next;
    if (length == pace.stored_length()) oldest_unstored = now;
    length = std::min(size, length + piece);
    if (pace.due(length, now)) store(now);
  }
  streamed.bytes_written += length;
  ++streamed.writes;
  return streamed;
}

TEST(ReplyStorePace, WritesStayWithinFourTimesTheReplyPlusAMegabyteAndNoPieceWaitsPastASecond) {
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t piece;
    int per_second;
  };
  const Case cases[] = {
      {"10 KB in words, 40 a second", 10 * kKB, 6, 40},
      {"10 KB in words, 400 a second", 10 * kKB, 6, 400},
      {"50 KB in words, 400 a second", 50 * kKB, 6, 400},
      {"50 KB in 1 KB pieces, 40 a second", 50 * kKB, kKB, 40},
      {"200 KB in 1 KB pieces, 40 a second", 200 * kKB, kKB, 40},
      {"200 KB in 1 KB pieces, 400 a second", 200 * kKB, kKB, 400},
      {"200 KB in 100-byte pieces, 400 a second", 200 * kKB, 100, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Streamed streamed = stream(c.size, c.piece, c.per_second);
    EXPECT_LE(streamed.bytes_written, 4 * c.size + kKB * kKB) << streamed.writes << " writes";
    EXPECT_LE(streamed.longest_unstored, ReplyStorePace::kLongestUnstored);
  }
}

// Storing every piece wrote the square of the reply: the pace writes a
// number of times that grows with the logarithm of the size while pieces
// come fast.
TEST(ReplyStorePace, AFastReplyIsWrittenAFewTimesWhateverItsSize) {
  EXPECT_THAT(stream(10 * kKB, 100, 400).writes, ::testing::Le(12));
  EXPECT_THAT(stream(200 * kKB, 100, 400).writes, ::testing::Le(24));
}

TEST(ReplyStorePace, TheFirstPieceIsStoredAtOnceAndAnUnchangedContentNever) {
  ReplyStorePace pace;
  const Instant start{std::chrono::hours(1)};
  EXPECT_TRUE(pace.due(1, start));
  pace.stored(100, start);
  struct Case {
    const char* name;
    std::size_t length;
    milliseconds after;
    bool due;
  };
  const Case cases[] = {
      {"unchanged, long after", 100, milliseconds(5000), false},
      {"grown by less than half, at once", 149, milliseconds(0), false},
      {"grown by half, at once", 150, milliseconds(0), true},
      {"grown a little, just before the second", 101, milliseconds(999), false},
      {"grown a little, at the second", 101, milliseconds(1000), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pace.due(c.length, start + c.after), c.due) << c.name;
  }
  EXPECT_EQ(pace.deadline(), start + ReplyStorePace::kLongestUnstored);
}

}  // namespace
}  // namespace lomira_ai_chat::xai_chat
