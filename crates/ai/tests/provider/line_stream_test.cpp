/*
 * Checks the path from the bytes of a streamed reply to the items its reader sees: a body is cut
 * into lines, a decoder turns a line into an event, an error or nothing, and a mapper turns events
 * into items. The first tests feed scripted bodies and compare items as text, such as "text: a".
 * The later ones fetch from a local server, where cuts, timing and the end of the transfer are
 * real. The general decoder and the Google one are run through the same helpers, and differ over
 * [DONE] and in their error texts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ai/google_ai/response_stream.h"
#include "ai/provider/line_stream.h"
#include "http_client/testing/byte_cuts.h"
#include "http_client/testing/test_server.h"
#include "provider/support.h"
#include "stream_http_client/testing/harness.h"
#include "xlog/testing/log_capture.h"

namespace ai::provider::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using http_client::testing::Gate;
using http_client::testing::Reply;
using http_client::testing::TestServer;

// The doubled braces are fmt's escape for single ones, so "a" gives {"type":"text","text":"a"}.
// The text goes in unescaped: a quote or a backslash in it would break the JSON, while raw bytes
// such as \xFF pass through for the UTF-8 cases.
std::string text_event(std::string_view text) { return fmt::format(R"({{"type":"text","text":"{}"}})", text); }

// Runs each body twice: as one piece, and one byte at a time.
struct FramingCase {
  std::string label;
  std::string body;
  // In the order they come out; an empty list means that the stream ends without giving an item.
  std::vector<std::string> items;
};

// The decoder is a parameter so that both decoders can be held to tables of the same form. A
// difference between the two runs of a case means that the result depends on where the bytes were
// cut.
void expect_items(const std::vector<FramingCase>& cases, auto decode) {
  for (const auto& c : cases) {
    EXPECT_EQ(items_of(ScriptedBody::of({c.body}), decode), c.items) << c.label << ", whole";
    std::vector<ScriptedBody::Step> bytes;
    // One step per byte puts a cut inside "\r\n", inside "data: " and inside multibyte characters.
    // An empty body gives no steps at all here, against one empty piece in the run above.
    for (const char byte : c.body) bytes.emplace_back(std::string(1, byte));
    EXPECT_EQ(items_of(ScriptedBody::of(std::move(bytes)), decode), c.items) << c.label << ", byte by byte";
  }
}

// Errors come out at two different times. A line that can't be decoded has its error held back
// until the good lines are through, so "data: {" followed by a good line gives "text: a" and then
// the error. An error that the mapper makes from a well-formed record, such as "Overloaded", keeps
// its place before the text that follows it.
TEST(ResponseStreamFromText, FramingAndDecodingTable) {
  const std::string invalid = "error: Unexpected error: Invalid response format";
  const std::string a = "data: " + text_event("a");
  const std::vector<FramingCase> cases = {
      {"LF", a + "\n", {"text: a"}},
      {"CRLF", a + "\r\n", {"text: a"}},
      {"one CR dropped, the other is white space after the record", a + "\r\r\n", {"text: a"}},
      {"a last line without LF", a, {"text: a"}},
      {"an empty body", "", {}},
      {"event, comment and blank lines play no part", "event: delta\n: keep-alive\n\n" + a + "\n\n", {"text: a"}},
      {"\"data:\" without the space", "data:" + text_event("a") + "\n", {}},
      {"\"Data: \" is not \"data: \"", "Data: " + text_event("a") + "\n", {}},
      {"[DONE] is skipped and later lines still decode", "data: [DONE]\n" + a + "\n", {"text: a"}},
      {"[DONE] with a trailing space", "data: [DONE] \n", {invalid}},
      {"\"data: \" alone", "data: \n", {invalid}},
      {"two spaces after data:", "data:  " + text_event("a") + "\n", {"text: a"}},
      {"trailing spaces after the record", a + "   \n", {"text: a"}},
      {"text after the record", a + "x\n", {invalid}},
      {"a record over two data lines is two errors", "data: {\"type\":\n" "data: \"text\",\"text\":\"a\"}\n",
       {invalid, invalid}},
      {"a bad line neither loses nor cuts what follows: its error comes at the end", "data: {\n" + a + "\n",
       {"text: a", invalid}},
      {"multibyte text", "data: " + text_event("Grüße, 日本, 😀") + "\n", {"text: Grüße, 日本, 😀"}},
      {"invalid UTF-8, then a good line", "data: " + text_event("\xFF") + "\n" + a + "\n",
       {"text: a", "error: Unexpected error"}},
      {"invalid UTF-8 in a line that would be skipped", "event: \xC3\n" + a + "\n",
       {"text: a", "error: Unexpected error"}},
      {"the mapper's results: id, skipped, an end at once",
       "data: {\"type\":\"id\",\"text\":\"r1\"}\n"
       "data: {\"type\":\"ping\"}\n"
       "data: {\"type\":\"error\",\"text\":\"Overloaded\"}\n" + a + "\n",
       {"id: r1", "error: Overloaded", "text: a"}},
      {"an end after the text of the same record, before the held errors",
       "data: {\n" "data: {\"type\":\"last\",\"text\":\"x\"}\n", {"text: x", "error: x", invalid}},
  };
  expect_items(cases, &response_stream_from_text<Event>);
}

// Only the rows where the Google decoder matters are repeated. It has no special case for [DONE],
// so that line fails to parse and leaves a held error, and its message for invalid UTF-8 ends in
// "from server".
TEST(GoogleResponseFromText, FramingAndDecodingTable) {
  const std::string invalid = "error: Unexpected error: Invalid response format";
  const std::string a = "data: " + text_event("a");
  const std::vector<FramingCase> cases = {
      {"CRLF", a + "\r\n", {"text: a"}},
      {"a last line without LF", a, {"text: a"}},
      {"\"data:\" without the space", "data:" + text_event("a") + "\n", {}},
      {"[DONE] is data like any other", "data: [DONE]\n" + a + "\n", {"text: a", invalid}},
      {"invalid UTF-8", "data: " + text_event("\xFF") + "\n" + a + "\n",
       {"text: a", "error: Unexpected error from server"}},
  };
  expect_items(cases, &google_ai::response_from_text<Event>);
}

// Builds the chain from the inside out. For 3 it starts with "cause 3", wraps it in "cause 2" and
// "cause 1", and puts "reading failed" on top, so the innermost cause carries the number passed
// in. Counts start at 1.
xstd::Error failure_with_causes(int causes) {
  xstd::Error error(fmt::format("cause {}", causes));
  for (int i = causes - 1; i >= 1; --i) error.context_(fmt::format("cause {}", i));
  return std::move(error).context("reading failed");
}

// Hands a failed line straight to the decoders, with no body behind it. The general decoder
// reports the deepest cause it reaches and looks at eleven at most, so a chain of twelve yields
// "cause 11" and not "cause 12".
TEST(ResponseStreamFromText, AFailureInPlaceOfALineNamesItsInnermostCause) {
  struct Case {
    std::string label;
    xstd::Error failure;
    std::string item;
  };
  const Case cases[] = {
      {"no cause", xstd::Error("reading failed"), "Unexpected error"},
      {"three causes deep", failure_with_causes(3), "Unexpected error: cause 3"},
      {"eleven causes deep", failure_with_causes(11), "Unexpected error: cause 11"},
      {"twelve causes deep stops at the eleventh", failure_with_causes(12), "Unexpected error: cause 11"},
  };
  for (const auto& c : cases) {
    auto decoded = response_stream_from_text<Event>(Line(std::unexpected(c.failure)));
    // Two layers are checked: the outer one must hold something, as an empty one stands for a
    // skipped line, and what it holds must be an error.
    ASSERT_TRUE(decoded && !*decoded) << c.label;
    EXPECT_EQ(decoded->error().message(), c.item) << c.label;
    auto google = google_ai::response_from_text<Event>(Line(std::unexpected(c.failure)));
    ASSERT_TRUE(google && !*google) << c.label;
    // The Google decoder gives the same text at every depth, so the cause doesn't show in its
    // message.
    EXPECT_EQ(google->error().message(), "Unexpected error from server") << c.label;
  }
}

// The script has a piece after the failure as well. "text: c" must not appear, which shows that
// reading stops at the error instead of going on with the next piece.
TEST(ResponseStreamFromLines, AFailedBodyReadIsOneErrorItemAndTheEnd) {
  auto body = ScriptedBody::of({"data: " + text_event("a") + "\ndata: " + text_event("b"),
                                xstd::Error("connection reset by peer"), "data: " + text_event("c") + "\n"});
  // The piece before the failure was no whole line: it is dropped with the rest.
  EXPECT_THAT(items_of(std::move(body)), ElementsAre("text: a", "error: Unexpected error: connection reset by peer"));
}

// A body of `count` bytes 'x', made as it is read, then `tail`.
class LongLineBody final : public http_client::AsyncRead {
 public:
  // The tail is a scripted body of one piece, so it brings its own end of stream and this class
  // needs none.
  static http_client::AsyncBody of(std::size_t count, std::string tail) {
    auto reader = std::make_unique<LongLineBody>();
    reader->left_ = count;
    reader->tail_ = ScriptedBody::of({std::move(tail)});
    return http_client::AsyncBody(std::move(reader));
  }

  // Writes straight into the caller's buffer, so the long line is never held here as a whole. With
  // 10 bytes left and a buffer of 4, the reads give 4, 4 and 2 bytes, and the next one goes to the
  // tail. While bytes are left the answer is ready at once and the waker isn't needed.
  http_client::ReadPoll poll_read(const zuda::future::Waker& waker, std::span<char> into) override {
    // The tail gets the caller's waker, since from here on it alone decides when there is more to
    // read.
    if (left_ == 0) return tail_.poll_read(waker, into);
    const std::size_t count = std::min(left_, into.size());
    std::fill_n(into.data(), count, 'x');
    left_ -= count;
    return xstd::Result<std::size_t>(count);
  }

 private:
  std::size_t left_ = 0;
  http_client::AsyncBody tail_;
};

// The bound is inclusive and doesn't count the line feed: exactly `limit` bytes before "\n" pass,
// and one more byte fails.
TEST(ResponseStreamFromLines, ALineIsBoundedAt64MiB) {
  const std::size_t limit = LineReader::kMaxLineBytes;
  const std::string after = "\ndata: " + text_event("after") + "\n";
  // Lines that are not data lines, so only the framing's bound is at work.
  EXPECT_THAT(items_of(LongLineBody::of(limit, after)), ElementsAre("text: after"));
  // "text: after" is missing on purpose: a line over the bound ends the stream, unlike a line that
  // merely fails to decode.
  EXPECT_THAT(items_of(LongLineBody::of(limit + 1, after)), ElementsAre("error: Unexpected error"));
}

// Pins which level each message goes to and how long texts are shortened. The capture stands
// before the bodies are read, so that it sees their messages.
TEST(ResponseStreamFromText, LogLines) {
  xlog::testing::LogCapture capture;
  const std::string long_data = "{" + std::string(600, 'x');
  items_of(ScriptedBody::of({"data: [DONE]\ndata: " + long_data + "\n"}));
  items_of(ScriptedBody::of({xstd::Error("reset")}));
  // The data is 601 bytes long and the preview keeps 512 of them: the brace and 511 times 'x',
  // then the dots, all inside quotes.
  const std::string preview = "\"{" + std::string(511, 'x') + "...\"";
  // The events hold the reply's text: trace only.
  EXPECT_THAT(capture.messages(xlog::Level::Debug), IsEmpty());
  // [DONE] is traced too, although it gives no item, because the trace is written for the data of
  // a line before its fate is decided.
  EXPECT_THAT(capture.messages(xlog::Level::Trace), ElementsAre("\"[DONE]\"", preview));
  const auto errors = capture.messages(xlog::Level::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], ::testing::StartsWith("Invalid response format, error=Error { message: \""));
  EXPECT_THAT(errors[0], ::testing::EndsWith(", string=" + preview));
  // The outer message is added on the way from the body to the log; the scripted "reset" is left
  // as its only cause.
  EXPECT_EQ(errors[1], R"(Error from server, error=Error { message: "the reply broke off", causes: ["reset"] })");
}

// The Google decoder traces whole lines, so "event: x" shows up and the prefix "data: " uses up
// part of the preview.
TEST(GoogleResponseFromText, LogLines) {
  xlog::testing::LogCapture capture;
  const std::string long_data = "{" + std::string(1200, 'x');
  items_of(ScriptedBody::of({"event: x\ndata: " + long_data + "\n"}), &google_ai::response_from_text<Event>);
  // Again 512 bytes: "data: {" takes 7 of them, which leaves 505 for 'x'. The error below quotes
  // only the data after the prefix, so there it is the brace and 511.
  const std::string preview = "\"data: {" + std::string(505, 'x') + "...\"";
  EXPECT_THAT(capture.messages(xlog::Level::Debug), IsEmpty());
  EXPECT_THAT(capture.messages(xlog::Level::Trace), ElementsAre("text=\"event: x\"", "text=" + preview));
  const auto errors = capture.messages(xlog::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::EndsWith(", text=\"{" + std::string(511, 'x') + "...\""));
}

// ---- over the network --------------------------------------------------------

const std::string kStream =
    "event: response.created\r\n"
    "data: {\"type\":\"id\",\"text\":\"resp_1\"}\r\n"
    "\r\n"
    ": keep-alive\n"
    "data: {\"type\":\"text\",\"text\":\"Grüße \"}\n"
    "\n"
    "data: {\"type\":\"ping\"}\n"
    "data: {\"type\":\"text\",\"text\":\"aus 日本 😀\"}\n"
    "data: [DONE]\n"
    "data: {\"type\":\"text\",\"text\":\"ü\"}";
// Four items from a stream with many more lines: the event line, the blank lines, the comment, the
// ping and [DONE] give none. The last text has no line feed after it and must still arrive.
const std::vector<std::string> kStreamItems = {"id: resp_1", "text: Grüße ", "text: aus 日本 😀", "text: ü"};

// Takes the address by value, so the coroutine owns it across its suspensions. The client is only
// pointed to and must outlive the run.
Future<std::vector<std::string>> fetch_items(const stream_http_client::StreamHttpClient* client, std::string url) {
  auto sending = client->get(url, {}, false);
  auto response = co_await std::move(sending);
  // A failed request becomes an item of its own, so the comparison in the test prints the reason.
  if (!response) co_return std::vector<std::string>{"request failed: " + response.error().message()};
  auto items =
      collect(response_stream_from_lines(std::move(response->body), &response_stream_from_text<Event>, map_event));
  co_return co_await std::move(items);
}

// First tries each single cut, from after the first byte to before the last, then replies in
// several random pieces. Between them the cuts fall inside "\r\n", inside the field prefix and
// inside the multibyte characters.
TEST(ResponseStreamFromLines, GivesTheSameItemsWhereverTheNetworkCutsTheBytes) {
  TestServer server;
  stream_http_client::testing::Harness harness;
  const std::string url = server.url("/stream");
  // The gap keeps the pieces apart on the wire, so each cut reaches the reader.
  const std::chrono::milliseconds gap(1);
  for (std::size_t offset = 1; offset < kStream.size(); ++offset) {
    server.route("GET", "/stream", Reply::event_stream(http_client::testing::split_at(kStream, {offset}), gap));
    ASSERT_EQ(harness.run(fetch_items(&harness.client, url)), kStreamItems) << "cut at " << offset;
  }
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    server.route("GET", "/stream", Reply::event_stream(http_client::testing::split_randomly(kStream, seed, 8), gap));
    // The seed stands in the message so that a failing split can be made again.
    ASSERT_EQ(harness.run(fetch_items(&harness.client, url)), kStreamItems) << "seed " << seed;
  }
}

// Shows that items are passed on as they come. A reader that waited for the whole reply would hang
// at the first pull, because the gate is opened only after it.
TEST(ResponseStream, TheFirstItemArrivesWhileTheServerHoldsTheRest) {
  TestServer server;
  Gate release;
  server.route("GET", "/stream",
               Reply::event_stream({"data: " + text_event("first") + "\n\n"})
                   .hold_until(release)
                   .chunk("data: " + text_event("second") + "\n\n"));
  stream_http_client::testing::Harness harness;
  auto response = harness.run(harness.client.get(server.url("/stream"), {}, false));
  ASSERT_TRUE(response.has_value()) << response.error().message();
  ResponseStream stream =
      response_stream_from_lines(std::move(response->body), &response_stream_from_text<Event>, map_event);

  EXPECT_EQ(harness.run(pull(&stream)), "text: first");
  // The gate is still shut, so the first item can't have depended on the second chunk.
  EXPECT_FALSE(release.is_open());
  release.open();
  EXPECT_THAT(harness.run(collect(std::move(stream))), ElementsAre("text: second"));
}

// The server keeps the reply open and never ends it, so a disconnect can only come from the
// client's side.
TEST(ResponseStream, DroppingItEndsTheTransfer) {
  TestServer server;
  server.route("GET", "/stream", Reply::event_stream({"data: " + text_event("first") + "\n"}).hold_open());
  stream_http_client::testing::Harness harness;
  auto response = harness.run(harness.client.get(server.url("/stream"), {}, false));
  ASSERT_TRUE(response.has_value()) << response.error().message();
  // Held in an optional so that the stream can be destroyed at a chosen point while the client and
  // the server live on.
  std::optional<ResponseStream> stream =
      response_stream_from_lines(std::move(response->body), &response_stream_from_text<Event>, map_event);
  EXPECT_EQ(harness.run(pull(&*stream)), "text: first");

  stream.reset();
  EXPECT_TRUE(server.wait_for_disconnects(1));
}

// No server is needed, so a plain blocker drives the futures. The moved-from stream is pulled
// first: it reports its end and takes nothing from the stream that now owns the body.
TEST(ResponseStream, AMovedFromStreamIsAtItsEnd) {
  ResponseStream stream = response_stream_from_lines(ScriptedBody::of({"data: " + text_event("a") + "\n"}),
                                                     &response_stream_from_text<Event>, map_event);
  ResponseStream taken = std::move(stream);
  stream_http_client::testing::Blocker blocker;
  EXPECT_EQ(blocker.wait(pull(&stream)), "end");
  EXPECT_THAT(blocker.wait(collect(std::move(taken))), ElementsAre("text: a"));
}

}  // namespace
}  // namespace ai::provider::tests
