/*
 * Checks how an HTTP response becomes either an unread byte body or one parsed JSON record, and
 * how failures of both turn into error messages. Coroutine helpers run a conversion and flatten
 * its result into one string, so a table row can state success and failure alike as plain text.
 * The tests build a response with a status and a body, wait for the helper and compare that
 * string. The last two tests also capture the log, because a record that fails to parse must leave
 * a trace there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/provider/http_response.h"
#include "provider/support.h"
#include "xlog/testing/log_capture.h"

namespace ai::provider::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Both tables use this body, and the expected outcome is only its inner message, "Rate limit
// reached", without the status text.
const std::string kCommonError = R"({"error":{"message":"Rate limit reached"}})";

// "bytes: …" with the unread body read now, or "error: …".
Future<std::string> bytes_of(http_client::Response response) {
  auto reading = bytes_response_from_http_response(std::move(response));
  auto bytes = co_await std::move(reading);
  if (!bytes) co_return "error: " + bytes.error().message();
  api::Response item = std::move(*bytes).into_response();
  // The marker strings returned here and below match no expected outcome, so a reply of the wrong
  // shape shows up as a readable mismatch.
  if (item.provider_message_id || !item.content) co_return std::string("not one BytesFile");
  auto* parts = std::get_if<api::Content::Parts>(&item.content->form());
  // The size is checked before front(), which must not be called on an empty list.
  if (parts == nullptr || parts->size() != 1 || !std::holds_alternative<api::BytesFile>(parts->front())) {
    co_return std::string("not one BytesFile");
  }
  auto body = http_client::read_to_end(std::move(std::get<api::BytesFile>(parts->front()).bytes_mut()), {1 << 20, "the file"});
  auto text = co_await std::move(body);
  // A body that fails while being read yields "(unreadable)", which keeps it distinct from an
  // empty body, shown as "bytes: ".
  co_return "bytes: " + text.value_or("(unreadable)");
}

TEST(BytesResponseFromHttpResponse, SuccessKeepsTheBodyUnreadAndAnyOtherStatusIsTheCommonError) {
  struct Case {
    std::string label;
    std::uint16_t status;
    std::string body;
    std::string outcome;
  };
  // The rows sit on both sides of the success range: 299 passes, while 199 and 300 fail. When the
  // body holds no error record, the message falls back to the status, as in "404 Not Found".
  const Case cases[] = {
      {"200", 200, "\x89PNG bytes", "bytes: \x89PNG bytes"},
      {"an empty 204", 204, "", "bytes: "},
      {"299 is success", 299, "x", "bytes: x"},
      {"300 is an error", 300, kCommonError, "error: Rate limit reached"},
      {"199 is an error", 199, "", "error: 199 <unknown status code>"},
      {"an error without a record", 404, "not here", "error: 404 Not Found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wait(bytes_of(reply(c.status, http_client::AsyncBody(c.body)))), c.outcome) << c.label;
  }
}

// Takes the same conversion as bytes_of but ends in the audio form, then reads the single audio's
// source to its end.
Future<std::string> audio_of(http_client::Response response) {
  auto reading = bytes_response_from_http_response(std::move(response));
  auto bytes = co_await std::move(reading);
  if (!bytes) co_return "error: " + bytes.error().message();
  api::AudioResponse audio = std::move(*bytes).into_audio_response();
  if (audio.audios.size() != 1) co_return std::string("not one Audio");
  auto body = http_client::read_to_end(std::move(audio.audios.front().audio_source_mut()), {1 << 20, "the audio"});
  auto text = co_await std::move(body);
  co_return "audio: " + text.value_or("(unreadable)");
}

TEST(BytesResponse, BecomesASpeechReplyOfOneAudio) {
  // The body arrives in two pieces, and the result must join them in order with nothing between.
  EXPECT_EQ(wait(audio_of(reply(200, ScriptedBody::of({"ID3", "mp3 frames"})))), "audio: ID3mp3 frames");
}

Future<std::string> record_of(http_client::Response response) {
  auto reading = response_from_http_response<Event, ResponseError>(std::move(response));
  auto event = co_await std::move(reading);
  if (!event) co_return "error: " + event.error().message();
  // The text is optional: a record with "done" gives "image, done", one without gives just
  // "image".
  co_return event->type + (event->text ? ", " + event->text->to_string() : std::string());
}

TEST(ResponseFromHttpResponse, OneRecordOnSuccessElseTheError) {
  struct Case {
    std::string label;
    std::uint16_t status;
    // A step is a piece of text or an error, so a row can break the body off partway. That row
    // expects the transport's message, not a complaint about incomplete JSON.
    std::vector<ScriptedBody::Step> body;
    std::string outcome;
  };
  // In the last row the bad byte follows the nine bytes {"type":", hence index 9.
  const Case cases[] = {
      {"a record", 200, {R"({"type":"image","text":"done"})"}, "image, done"},
      {"white space around the record", 200, {" \n{\"type\":\"image\"}\r\n "}, "image"},
      {"299 is success", 299, {R"({"type":"image"})"}, "image"},
      {"the common error form", 429, {kCommonError}, "error: Rate limit reached"},
      {"300 is an error", 300, {R"({"type":"image"})"}, "error: 300 Multiple Choices"},
      {"a body that breaks off", 200, {R"({"type":)", xstd::Error("connection reset")},
       "error: connection reset"},
      {"a body that is not UTF-8", 200, {"{\"type\":\"\xFF\"}"},
       "error: invalid utf-8 sequence of 1 bytes from index 9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wait(record_of(reply(c.status, ScriptedBody::of(c.body)))), c.outcome) << c.label;
  }
}

TEST(ResponseFromHttpResponse, ARecordFollowedByOtherTextFailsAndIsLogged) {
  // The capture must exist before the request runs, or the messages would be missed.
  xlog::testing::LogCapture capture;
  EXPECT_THAT(wait(record_of(reply(200, http_client::AsyncBody(std::string(R"({"type":"image"}x)"))))),
              StartsWith("error: trailing characters"));
  EXPECT_THAT(capture.messages(xlog::Level::Debug), ElementsAre(R"(http_response body={"type":"image"}x)"));
  EXPECT_THAT(capture.messages(xlog::Level::Error), ElementsAre(R"(response format error={"type":"image"}x)"));
}

TEST(ResponseFromHttpResponse, ARecordOfAMegabyteIsLoggedAsAPreview) {
  xlog::testing::LogCapture capture;
  // The trailing x makes parsing fail, so the body of just over 1,000,000 bytes is logged at Error
  // level as well as Debug.
  const std::string record = R"({"type":"image","text":")" + std::string(1'000'000, 't') + R"("}x)";
  EXPECT_THAT(wait(record_of(reply(200, http_client::AsyncBody(record)))), StartsWith("error: trailing characters"));
  for (const xlog::Level level : {xlog::Level::Debug, xlog::Level::Error}) {
    const auto messages = capture.messages(level);
    // Stops the test before messages[0] could index an empty list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_LT(messages[0].size(), 600u);
  }
}

}  // namespace
}  // namespace ai::provider::tests
