/*
 * Drives the state of a single transfer by hand, without a network. One side feeds it header
 * lines, body pieces and the end of the transfer; the other polls for the head and then the body,
 * as a reader would. The tests poll with a waker that does nothing, so they check results and not
 * wake-ups.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "transfer_state.h"

namespace stream_http_client {
namespace {

using zuda::future::Waker;

// Feeds header lines as libcurl hands them over; true when all were taken.
bool feed(TransferState& state, const std::vector<std::string>& lines) {
  // Cases list their lines without the line ending, which is added here. Feeding stops at the
  // first line refused, so the lines after it are not seen.
  for (const auto& line : lines) {
    if (!state.on_header_line(line + "\r\n")) return false;
  }
  return true;
}

TEST(TransferState, HeadIsCompleteAtTheEmptyLineAfterAFinalStatus) {
  TransferState state;
  // The first empty line ends only the interim 100 head. The fields after the 201 line belong to
  // the final head, which is still open.
  EXPECT_TRUE(feed(state, {"HTTP/1.1 100 Continue", "", "HTTP/2 201 ", "content-type: text/event-stream",
                           "X-Spaced:   padded value  "}));
  EXPECT_FALSE(state.poll_head(Waker::noop()).has_value()) << "no empty line yet";
  EXPECT_TRUE(feed(state, {""}));
  auto head = state.poll_head(Waker::noop());
  ASSERT_TRUE(head && head->has_value());
  EXPECT_EQ((*head)->status, 201);
  EXPECT_EQ((*head)->version, http_client::Version::Http2);
  EXPECT_EQ(*(*head)->headers.get("Content-Type"), "text/event-stream");
  EXPECT_EQ(*(*head)->headers.get("x-spaced"), "padded value");
  EXPECT_EQ((*head)->headers.size(), 2u) << "the interim head's fields are dropped";
  EXPECT_TRUE(feed(state, {"x-trailer: after the body", ""})) << "trailers are ignored";
}

TEST(TransferState, FoldedFieldLinesJoinAndNoFieldIsInvented) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string label;
    std::vector<std::string> lines;
    Fields fields;
  };
  // Each continuation is trimmed and joined with one space, so `one`, `\t two ` and `  three` give
  // `one two three`. A blank continuation adds no space, and an empty value gets none in front.
  // Stray white space before the first field and lines without a colon are skipped without failing
  // the head.
  const Case cases[] = {
      {"folded", {"X-A: one", " two"}, {{"X-A", "one two"}}},
      {"folded twice, with tabs", {"X-A: one", "\t two ", "  three", "X-B: b"}, {{"X-A", "one two three"}, {"X-B", "b"}}},
      {"folded after an empty value", {"X-A:", " two"}, {{"X-A", "two"}}},
      {"blank continuation", {"X-A: one", "   ", "X-B: b"}, {{"X-A", "one"}, {"X-B", "b"}}},
      {"white space before the first field", {" stray", "X-A: a"}, {{"X-A", "a"}}},
      {"line without a colon", {"X-A: a", "no colon", "X-B: b"}, {{"X-A", "a"}, {"X-B", "b"}}},
  };
  for (const auto& c : cases) {
    TransferState state;
    std::vector<std::string> lines{"HTTP/1.1 200 OK"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.emplace_back("");
    ASSERT_TRUE(feed(state, lines)) << c.label;
    auto head = state.poll_head(Waker::noop());
    ASSERT_TRUE(head && head->has_value()) << c.label;
    Fields fields;
    // Collected in order, so the comparison also catches fields that are reordered, repeated or
    // added.
    for (const auto& [name, value] : (*head)->headers) fields.emplace_back(name.text(), value.text());
    EXPECT_EQ(fields, c.fields) << c.label;
  }
}

TEST(TransferState, HeadFailures) {
  struct Case {
    std::vector<std::string> lines;
    std::optional<std::string> ended_with;
    std::string error;
  };
  // A head that cannot be parsed gives a `Body error`, a transfer that ends before its head is
  // complete a `Request error`. The last case ends before any line arrived. In the folded case the
  // escape stops at `\x01`, since `w` is no hex digit.
  const Case cases[] = {
      {{"HTTP/1.1 200 OK", "Bad Name: x"}, std::nullopt, "Body error, invalid HTTP header name"},
      {{"HTTP/1.1 200 OK", "X-A: one", " t\x01wo"}, std::nullopt, "Body error, invalid HTTP header value"},
      {{"HTTP/1.1 2x0 OK"}, std::nullopt, "Body error, invalid HTTP status line"},
      {{"HTTP/1.1 200 OK"}, "Operation timed out after 300 milliseconds with 0 bytes received",
       "Request error, Operation timed out after 300 milliseconds with 0 bytes received"},
      {{}, "Failed to connect to 127.0.0.1 port 9: Connection refused",
       "Request error, Failed to connect to 127.0.0.1 port 9: Connection refused"},
  };
  for (const auto& c : cases) {
    TransferState state;
    // The result is ignored on purpose: some cases contain a refused line, others are merely
    // incomplete.
    feed(state, c.lines);
    if (c.ended_with) state.on_done(c.ended_with);
    auto head = state.poll_head(Waker::noop());
    ASSERT_TRUE(head.has_value()) << c.error;
    ASSERT_FALSE(head->has_value()) << c.error;
    EXPECT_EQ(head->error().message(), c.error);
  }
}

TEST(TransferState, FullBufferPausesUntilTheReaderDrainsIt) {
  TransferState state;
  feed(state, {"HTTP/1.1 200 OK", ""});
  const std::string piece(16 * 1024, 'b');
  // Counts accepted pieces only. The piece for which `on_body` returns false was not taken and has
  // to be offered again.
  std::size_t taken = 0;
  while (state.on_body(piece)) taken += piece.size();
  EXPECT_GE(taken, TransferState::kPauseAt);

  std::string into(16 * 1024, '\0');
  std::size_t read = 0;
  bool resumed = false;
  // Drains in 16 KiB reads until a poll asks to resume. An empty buffer before that would leave no
  // outcome and fail the test instead of looping forever.
  while (!resumed) {
    auto [outcome, resume] = state.poll_body(Waker::noop(), into);
    ASSERT_TRUE(outcome && outcome->has_value());
    read += **outcome;
    resumed = resume;
    ASSERT_LE(read, taken);
  }
  // What is still buffered at that moment: receiving resumes below a threshold, not only once the
  // buffer is empty.
  EXPECT_LT(taken - read, TransferState::kResumeBelow);
  EXPECT_TRUE(state.on_body(piece)) << "taken again once resumed";
  EXPECT_FALSE(state.poll_body(Waker::noop(), into).resume_receiving) << "resumed once";
}

TEST(TransferState, AnEmptyReadCopiesNothingAndLeavesTheBytes) {
  TransferState state;
  feed(state, {"HTTP/1.1 200 OK", ""});
  // A read into no space is ready at once with 0 instead of waiting, so 0 means the end only when
  // there was room to read into.
  EXPECT_EQ(*state.poll_body(Waker::noop(), {}).outcome, 0u) << "nothing received yet";
  state.on_body("abc");
  EXPECT_EQ(*state.poll_body(Waker::noop(), {}).outcome, 0u);
  std::string into(8, '\0');
  EXPECT_EQ(*state.poll_body(Waker::noop(), into).outcome, 3u);
  EXPECT_EQ(into.substr(0, 3), "abc");
}

TEST(TransferState, BodyEndsWithTheTransfer) {
  TransferState ok;
  feed(ok, {"HTTP/1.1 200 OK", ""});
  ok.on_body("abc");
  // Ending without an error text is success; the three bytes already buffered stay readable.
  ok.on_done(std::nullopt);
  std::string into(8, '\0');
  EXPECT_EQ(*ok.poll_body(Waker::noop(), into).outcome, 3u);
  // With room to read into, 0 now means the end of the body.
  EXPECT_EQ(*ok.poll_body(Waker::noop(), into).outcome, 0u);
  EXPECT_TRUE(ok.finished());

  TransferState broken;
  feed(broken, {"HTTP/1.1 200 OK", ""});
  broken.on_body("ab");
  broken.on_done("transfer closed with outstanding read data remaining");
  EXPECT_EQ(*broken.poll_body(Waker::noop(), into).outcome, 2u) << "bytes before the failure are read first";
  // The failure comes only after the buffered bytes have been read, and its text has no `Request
  // error` prefix, unlike a failure before the head.
  auto failed = *broken.poll_body(Waker::noop(), into).outcome;
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "transfer closed with outstanding read data remaining");
}

}  // namespace
}  // namespace stream_http_client
