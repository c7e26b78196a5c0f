// A reply's text is bounded: what comes within the bound passes as it is,
// the item that passes it is cut there and followed by an error, and the
// source (the provider's connection) goes at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/provider/provider.h"
#include "ai/provider/response_stream.h"
#include "http_client/testing/test_server.h"
#include "provider/support.h"
#include "stream_http_client/testing/harness.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/resident_peak.h"

namespace ai::provider::tests {
namespace {

using ::testing::ElementsAre;

// Gives its items one per poll, then the end; notes its own end.
class ScriptedItems final : public ResponseSource {
 public:
  // Takes the items over by move, turning the vector into a deque so that they can be taken from
  // the front. dropped must not be null, since the destructor writes through it without a check.
  ScriptedItems(std::vector<api::Response> items, std::shared_ptr<bool> dropped)
      : items_(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())),
        dropped_(std::move(dropped)) {}
  // Writes to a flag the test shares, which is how the test learns when the stream let go of its
  // source.
  ~ScriptedItems() override { *dropped_ = true; }

  // An item or the end is ready at each poll, so the waker is never kept or woken. An empty
  // NextItem stands for the end, and polling again after it gives the end again.
  ItemPoll poll_next(const zuda::future::Waker&) override {
    if (items_.empty()) return NextItem();
    // Moved out before pop_front, which destroys the front element.
    NextItem item(std::move(items_.front()));
    items_.pop_front();
    return item;
  }

 private:
  std::deque<api::Response> items_;
  std::shared_ptr<bool> dropped_;
};

api::Response text(std::string_view text) { return api::Response().set_content(api::Content(xstd::SharedString(text))); }

api::Response parts(std::vector<api::Part> parts) {
  return api::Response().set_content(api::content_from_parts(std::move(parts)));
}

api::Part text_part(std::string_view text) { return api::Text{xstd::SharedString(text)}; }

// "text: …" per text part of a parts item.
std::string describe_bounded(const StreamItem& item) {
  // Errors and items without content have no parts to list, so describe renders them. The test on
  // item comes first because content may be read only from an item that holds a response.
  if (!item || !item->content) return describe(item);
  const auto* listed = std::get_if<api::Content::Parts>(&item->content->form());
  if (listed == nullptr) return describe(item);
  std::string out = "parts:";
  for (const api::Part& part : *listed) {
    const auto* piece = std::get_if<api::Text>(&part);
    // Whatever is not text prints as "file" without its address, so the expected strings show
    // which files were kept, and where, but not which URL they had.
    out += piece != nullptr ? " \"" + piece->text.to_string() + "\"" : std::string(" file");
  }
  return out;
}

// Wraps the call in a coroutine so that wait can drive it. Only the pointer is kept, so the stream
// must outlive the returned future.
Future<NextItem> next_of(ResponseStream* stream) { co_return co_await stream->next(); }

struct Bounded {
  std::vector<std::string> items;
  // Whether the source was gone when the stream gave its last item.
  bool dropped_before_the_end = false;
};

// Reads the stream to its end under the given bound. The flag is copied after each item, so the
// value that remains is the one seen with the last item; the read that finds the end breaks out
// before the copy. It has to be sampled inside the loop, while the stream still lives, because
// destroying the stream would drop the source in any case and hide the difference.
Bounded read_bounded(std::vector<api::Response> items, std::size_t bound) {
  // Shared with the source, so the flag can still be read after the stream has destroyed the
  // source.
  auto dropped = std::make_shared<bool>(false);
  ResponseStream stream(std::make_unique<ScriptedItems>(std::move(items), dropped), bound);
  Bounded read;
  for (;;) {
    NextItem next = wait(next_of(&stream));
    if (!next) break;
    read.items.push_back(describe_bounded(*next));
    read.dropped_before_the_end = *dropped;
  }
  return read;
}

// The bound is 10 bytes in each case. "abcdef" takes 6 and leaves 4, so "ghijkl" comes out as
// "ghij" and "never" is not read. Reaching 10 is no error: after 5 + 5 bytes even an empty text
// still passes. In the character case 9 letters and a two-byte character make 11 bytes; a cut at
// 10 would split the character, so 9 remain. In the parts case "abc" leaves 7 bytes, which gives
// "defghij", and the file after it is gone.
TEST(ReplyTextBound, WhatComesWithinTheBoundPassesAndTheItemPastItIsCutThenEndsTheReply) {
  const std::string cut = "error: The reply was cut short: it reached the limit of 10 bytes";
  const struct {
    std::string_view label;
    std::vector<api::Response> items;
    std::vector<std::string> read;
    bool dropped;
  } cases[] = {
      {"within the bound", {text("abc"), text("defg")}, {"text: abc", "text: defg"}, false},
      {"exactly the bound", {text("abcde"), text("fghij"), text("")}, {"text: abcde", "text: fghij", "text: "}, false},
      {"past it: cut at the bound, then the error, and nothing after",
       {text("abcdef"), text("ghijkl"), text("never")},
       {"text: abcdef", "text: ghij", cut},
       true},
      {"one item far past it", {text(std::string(1'000, 'x'))}, {"text: xxxxxxxxxx", cut}, true},
      {"a cut inside a character goes back to its start", {text("abcdefghi\xC3\xA9")}, {"text: abcdefghi", cut}, true},
      {"items without text do not count",
       {api::Response{.provider_message_id = xstd::SharedString("r1"), .content = {}}, text("0123456789")},
       {"id: r1", "text: 0123456789"},
       false},
      {"parts: files do not count; parts after the cut go",
       {parts({text_part("abc"), api::RemoteFile{xstd::SharedString("https://e.x/i.png")}, text_part("defghijk"),
               api::RemoteFile{xstd::SharedString("https://e.x/j.png")}})},
       {"parts: \"abc\" file \"defghij\"", cut},
       true},
  };
  for (const auto& c : cases) {
    std::vector<api::Response> items;
    // Copies, because the cases are const and read_bounded consumes the vector it is given.
    for (const api::Response& item : c.items) items.push_back(item);
    const Bounded read = read_bounded(std::move(items), 10);
    EXPECT_EQ(read.items, c.read) << c.label;
    // True is expected just where the error ends the reply: the source must be gone by the time
    // the error is handed out, not when the stream itself is destroyed.
    EXPECT_EQ(read.dropped_before_the_end, c.dropped) << c.label;
  }
}

// No bound is passed here, so the limit that shows is the one the reply stream brings along
// itself.
TEST(ReplyTextBound, EveryReplyStreamHasTheBound) {
  // A reply body of more text than the bound, as a provider's lines.
  const std::size_t piece = (kMaxReplyTextBytes / 2) - 100;
  const std::string line = "data: {\"type\":\"text\",\"text\":\"" + std::string(piece, 'a') + "\"}\n";
  std::vector<ScriptedBody::Step> body;
  for (int i = 0; i < 3; ++i) body.emplace_back(line);
  const std::vector<std::string> items = items_of(ScriptedBody::of(std::move(body)));
  // Three lines give four items, the error being the last. This is an ASSERT because the checks
  // below index into the vector.
  ASSERT_EQ(items.size(), 4u);
  // The items are descriptions, so the prefix is taken into account when sizes are compared.
  const std::size_t label = std::string_view("text: ").size();
  EXPECT_EQ(items[0].size(), label + piece);
  EXPECT_EQ(items[1].size(), label + piece);
  EXPECT_EQ(items[2].size(), label + (kMaxReplyTextBytes - 2 * piece));
  EXPECT_EQ(items[3], "error: The reply was cut short: it reached the limit of 1 MiB");
}

// A provider that streams text without end (256 MiB of it here): the reply
// holds its first MiB, ends with the error, and the memory taken for it is
// a few times the bound, not what the server sent.
Future<std::string> held_text(ResponseStream stream, std::string* last) {
  // Gathers the text of the whole reply and leaves the description of the latest item in *last,
  // which is the error when the reply was cut. The stream is owned by the coroutine, but last is a
  // bare pointer and must stay valid until the future has finished.
  std::string held;
  for (;;) {
    NextItem item = co_await stream.next();
    if (!item) co_return held;
    *last = describe(*item);
    // An error item is false and stops the test before content is reached, so it adds nothing to
    // held.
    if (*item && (*item)->content) held += (*item)->content->text();
  }
}

// The first delta is 1 MiB and fills the bound exactly; the next one goes past it and brings the
// error. The delta string is built before the peak is taken, so it does not count as growth. The
// 32 MiB allowed is an eighth of the 256 MiB on offer, so buffering the whole reply would fail.
TEST(ReplyTextBound, AnEndlessReplyIsCutAtTheBoundInBoundedMemory) {
  // Peak memory belongs to the process and does not fall again, so a peak left by an earlier test
  // could hide the growth measured here.
  EXPECT_IN_FRESH_PROCESS({
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    http_client::testing::TestServer server;
    const std::string delta =
        R"(data: {"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0,"delta":")" +
        std::string(kMiB, 'a') + R"(","sequence_number":1})" "\n\n";
    server.route("POST", "/v1/responses", http_client::testing::Reply::stream(200, "text/event-stream").repeat(delta, 256));
    stream_http_client::testing::Harness harness;
    Provider provider(Member::OpenAI, std::make_shared<stream_http_client::StreamHttpClient>(
                                          stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(30))));
    provider.set_api_base_(xstd::SharedString(server.url("")));
    provider.set_api_key_(xstd::SharedString("test-key"));
    api::Request chat{.model_id = xstd::SharedString("gpt-4o"),
                      .messages = {api::UserMessage{api::Content(xstd::SharedString("Write at length"))}}};

    const xlog::testing::ResidentPeak peak;
    auto stream = harness.run(provider.request_stream_language(std::move(chat)));
    ASSERT_TRUE(stream.has_value()) << stream.error().message();
    std::string last;
    const std::string held = harness.run(held_text(std::move(*stream), &last));
    EXPECT_EQ(held.size(), kMaxReplyTextBytes);
    EXPECT_EQ(last, "error: The reply was cut short: it reached the limit of 1 MiB");
    EXPECT_LT(peak.growth(), 32 * kMiB + xlog::testing::kQuarantineAllowance);
  });
}

}  // namespace
}  // namespace ai::provider::tests
