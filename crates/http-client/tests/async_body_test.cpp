/*
 * Checks that a body yields its bytes through poll_read whether it holds nothing, a buffer or a
 * reader. Single polls go through read_now, which expects an answer at once, while whole bodies go
 * through read_to_end, run by drive, under a BodyLimit that caps what is collected. Two scripted
 * readers take the place of a transport: one is pending on every other poll, the other never ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drive.h"
#include "http_client/async_body.h"

namespace http_client {
namespace {

using testing::drive;
using zuda::future::Future;
using zuda::future::Waker;

constexpr BodyLimit kAnyBody{1 << 20, "the body"};

// Polls once with a waker that does nothing, so it suits only bodies that are ready at once. A
// pending or failed poll records a test failure and returns 0, the same count as the end of the
// body, so a loop over it still stops.
std::size_t read_now(AsyncBody& body, std::span<char> into) {
  auto outcome = body.poll_read(Waker::noop(), into);
  EXPECT_TRUE(outcome.has_value()) << "a read that should not wait was pending";
  EXPECT_TRUE(outcome && outcome->has_value());
  return outcome && *outcome ? **outcome : 0;
}

TEST(AsyncBody, EmptyReportsTheEndAtOnce) {
  AsyncBody body;
  std::array<char, 8> buffer{};
  EXPECT_EQ(read_now(body, buffer), 0u);
  EXPECT_EQ(read_now(body, buffer), 0u);
}

TEST(AsyncBody, BufferIsReadInPiecesAndThenKeepsReportingTheEnd) {
  AsyncBody body(std::string("hello world"));
  std::array<char, 4> buffer{};
  std::string read;
  // Eleven bytes through a four-byte buffer come as 4, 4 and 3; the next read gives 0 and ends the
  // loop.
  for (std::size_t count; (count = read_now(body, buffer)) != 0;) read.append(buffer.data(), count);
  EXPECT_EQ(read, "hello world");
  EXPECT_EQ(read_now(body, buffer), 0u);
  EXPECT_EQ(read_now(body, buffer), 0u);
}

TEST(AsyncBody, AnEmptyReadCopiesNothingAndLeavesTheBytes) {
  std::array<char, 8> buffer{};
  AsyncBody body(std::string("abc"));
  // With no room to copy into, 0 does not mean the end: the next read still gets all three bytes.
  EXPECT_EQ(read_now(body, {}), 0u);
  EXPECT_EQ(read_now(body, buffer), 3u);
  EXPECT_EQ(std::string_view(buffer.data(), 3), "abc");

  AsyncBody nothing(std::string{});
  EXPECT_EQ(read_now(nothing, {}), 0u);
  EXPECT_EQ(read_now(nothing, buffer), 0u);
}

TEST(AsyncBody, BufferCopiesShareOneBuffer) {
  const Bytes bytes(std::string(1000, 'x'));
  AsyncBody first(bytes);
  AsyncBody second(bytes);
  // Equal addresses show that copying Bytes shares the storage; comparing the contents would also
  // pass for a deep copy.
  EXPECT_EQ(std::get<AsyncBody::Buffer>(first.form()).bytes.data(),
            std::get<AsyncBody::Buffer>(second.form()).bytes.data());
}

// A reader that is pending every other poll and wakes its waiter at once,
// then fails or ends after its pieces.
class StutteringReader final : public AsyncRead {
 public:
  StutteringReader(std::deque<std::string> pieces, std::optional<std::string> failure)
      : pieces_(std::move(pieces)), failure_(std::move(failure)) {}

  ReadPoll poll_read(const Waker& waker, std::span<char> into) override {
    // The flag flips before it is tested, so the first poll is pending and the second delivers.
    // The waker is called before returning nullopt; without that the executor would have no reason
    // to poll again, and drive would report an unfinished future.
    if ((pending_ = !pending_)) {
      waker.wake();
      return std::nullopt;
    }
    // The queue is looked at only on a ready turn, so the failure or the end comes after the last
    // piece and is repeated on later ready turns.
    if (pieces_.empty()) {
      if (failure_) return xstd::Result<std::size_t>(xstd::fail(*failure_));
      return xstd::Result<std::size_t>(0);
    }
    std::string& piece = pieces_.front();
    // A piece larger than the destination is spread over several reads, and leaves the queue once
    // its last byte is copied. An empty piece would return 0, which a caller takes for the end of
    // the body.
    const std::size_t count = std::min(piece.size(), into.size());
    piece.copy(into.data(), count);
    piece.erase(0, count);
    if (piece.empty()) pieces_.pop_front();
    return xstd::Result<std::size_t>(count);
  }

 private:
  std::deque<std::string> pieces_;
  std::optional<std::string> failure_;
  bool pending_ = false;
};

TEST(AsyncBody, ReaderIsReadToItsEndAcrossPendingPolls) {
  std::string big(40'000, 'y');
  auto bytes = drive(read_to_end(AsyncBody(std::make_unique<StutteringReader>(
                                     std::deque<std::string>{"data: a\n", big, "\n"}, std::nullopt)),
                                 kAnyBody));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, "data: a\n" + big + "\n");
}

// The piece that arrived before the failure is not returned: the result holds the error alone.
TEST(AsyncBody, ReaderFailureEndsReadToEnd) {
  auto bytes = drive(read_to_end(
      AsyncBody(std::make_unique<StutteringReader>(std::deque<std::string>{"partial"}, "connection reset")), kAnyBody));
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().message(), "connection reset");
}

TEST(AsyncBody, BuffersAndEmptyBodiesReadToTheirEnd) {
  EXPECT_EQ(drive(read_to_end(AsyncBody(std::string("abc")), kAnyBody)), "abc");
  EXPECT_EQ(drive(read_to_end(AsyncBody(), kAnyBody)), "");
}

// The limit is inclusive: "abc" and "de" make 5 of 5 bytes and pass, while "abc" and "def" make 6
// and fail. A limit of 0 still accepts an empty body.
TEST(AsyncBody, ReadToEndStopsOneBytePastItsLimit) {
  struct Case {
    std::string label;
    std::deque<std::string> pieces;
    BodyLimit limit;
    xstd::Result<std::string> read;
  };
  const std::string big(40'000, 'z');
  const std::vector<Case> cases = {
      {"exactly the limit", {"abc", "de"}, {5, "the list"}, "abcde"},
      {"one byte more", {"abc", "def"}, {5, "the list"}, xstd::fail("the list is larger than 5 bytes")},
      {"more within one piece", {big}, {16 * 1024, "the error reply"},
       xstd::fail("the error reply is larger than 16 KiB")},
      {"a limit of nothing", {"a"}, {0, "the body"}, xstd::fail("the body is larger than 0 bytes")},
      {"an empty body under a limit of nothing", {}, {0, "the body"}, ""},
      {"mebibytes", {big}, {3 << 20, "the body"}, big},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drive(read_to_end(AsyncBody(std::make_unique<StutteringReader>(c.pieces, std::nullopt)), c.limit)), c.read)
        << c.label;
  }
  // A limit that is a whole number of binary units is written in that unit, so 3 << 20 becomes 3
  // MiB; 1500 is not a multiple of 1024 and stays in bytes.
  EXPECT_EQ((BodyLimit{3 << 20, "the model list"}.exceeded()), "the model list is larger than 3 MiB");
  EXPECT_EQ((BodyLimit{std::size_t{2} << 30, "the archive"}.exceeded()), "the archive is larger than 2 GiB");
  EXPECT_EQ((BodyLimit{1500, "the record"}.exceeded()), "the record is larger than 1500 bytes");
}

TEST(AsyncBody, ReadToEndReadsNoFurtherThanOneBytePastTheLimitOfAnEndlessBody) {
  // Every read is served at once and in full: without a limit this body
  // would be read for ever.
  class Endless final : public AsyncRead {
   public:
    explicit Endless(std::shared_ptr<std::size_t> served) : served_(std::move(served)) {}
    ReadPoll poll_read(const Waker&, std::span<char> into) override {
      std::fill(into.begin(), into.end(), 'x');
      *served_ += into.size();
      return xstd::Result<std::size_t>(into.size());
    }

   private:
    // Shared with the test because the reader is moved into the body, and the count must still be
    // readable after the body is gone.
    std::shared_ptr<std::size_t> served_;
  };
  const auto served = std::make_shared<std::size_t>(0);
  EXPECT_EQ(drive(read_to_end(AsyncBody(std::make_unique<Endless>(served)), {100'000, "the body"})),
            xstd::Result<std::string>(xstd::fail("the body is larger than 100000 bytes")));
  // The count adds up the buffer sizes offered, so read_to_end has to shrink its last buffer to
  // land on the limit plus one. That extra byte is what tells a body of exactly the limit from a
  // longer one.
  EXPECT_EQ(*served, 100'001u);
}

TEST(AsyncBodyDeathTest, NullReaderStopsTheProgram) {
  EXPECT_DEATH(AsyncBody(AsyncBody::Reader{}), "an AsyncBody reader must not be null");
}

}  // namespace
}  // namespace http_client
