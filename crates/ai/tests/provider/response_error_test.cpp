/*
 * Checks how a failed HTTP response is turned into an error message and what is logged on the way.
 * message_of feeds a response to one of three readers, chosen by Form, and returns just the
 * message, so one table can cover them all. A body that decodes gives its own message; otherwise
 * the status line takes its place, with a note when the body is over 16 KiB. Two further tests
 * capture the log while the readers run and compare the records with the bodies sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/google_ai/response_error.h"
#include "ai/provider/response_error.h"
#include "provider/support.h"
#include "xlog/testing/log_capture.h"

namespace ai::provider::tests {
namespace {

using ::testing::ElementsAre;

// Picks the reader in message_of. Common and String share one function template and differ in the
// error type they decode into; Google goes through a function of its own.
enum class Form { Common, String, Google };

// Takes the response by value because each reader consumes it. The message is copied into a string
// before returning, since the error it comes from is a local that ends with the coroutine.
Future<std::string> message_of(Form form, http_client::Response response) {
  switch (form) {
    case Form::Common: {
      auto reading = response_error_from_http_response<ResponseError>(std::move(response));
      const ResponseError error = co_await std::move(reading);
      co_return std::string(error.message());
    }
    case Form::String: {
      auto reading = response_error_from_http_response<ResponseStringError>(std::move(response));
      const ResponseStringError error = co_await std::move(reading);
      co_return std::string(error.message());
    }
    case Form::Google: {
      auto reading = google_ai::response_error_from_http_response(std::move(response));
      const google_ai::ResponseError error = co_await std::move(reading);
      co_return std::string(error.message());
    }
  }
  // Each case returns by itself, so this is reached only with a value outside the enum. Running
  // off the end of a coroutine that yields a value would be undefined.
  co_return std::string();
}

// Decoding is strict about the message and lenient around it: extra keys and trailing white space
// are accepted, while a missing, null or numeric message, or an "x" after the object, falls back
// to the status line. String form also accepts the common form. A connection that breaks after a
// complete object still gives the message, but one that breaks inside it does not. At the limit, a
// record padded to 16384 bytes is decoded; one more space makes it 16385, and the size note
// appears although the object itself is intact.
TEST(ResponseErrorFromHttpResponse, MessageTable) {
  struct Case {
    std::string label;
    Form form;
    std::uint16_t status;
    // The pieces of the body in order; an xstd::Error among them makes the body fail at that
    // point, and an empty list is an empty body.
    std::vector<ScriptedBody::Step> body;
    std::string message;
  };
  // Reused by several cases, and its size sets the padding in the two limit cases, so changing
  // this text keeps them at the limit and one byte past it.
  const std::string common = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})";
  const Case cases[] = {
      {"common, with extra keys at both levels", Form::Common, 401,
       {R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error","code":7},"id":7})"},
       "Incorrect API key provided"},
      {"common, the message exactly as decoded", Form::Common, 400,
       {R"({"error":{"message":"a \"quoted\"\nline, Grüße"}})"}, "a \"quoted\"\nline, Grüße"},
      {"common, white space after the object", Form::Common, 400, {common + " \r\n\t"}, "Incorrect API key provided"},
      {"common, the array form", Form::Common, 400, {R"([["from an array"]])"}, "from an array"},
      {"common whose error is a string", Form::Common, 400, {R"({"error":"text"})"}, "400 Bad Request"},
      {"common without message", Form::Common, 400, {R"({"error":{}})"}, "400 Bad Request"},
      {"common whose message is null", Form::Common, 400, {R"({"error":{"message":null}})"}, "400 Bad Request"},
      {"common whose message is a number", Form::Common, 400, {R"({"error":{"message":4}})"}, "400 Bad Request"},
      {"common, a valid object then x", Form::Common, 404, {common + "x"}, "404 Not Found"},
      {"an empty 500", Form::Common, 500, {}, "500 Internal Server Error"},
      {"HTML", Form::Common, 502, {"<html>Bad gateway</html>"}, "502 Bad Gateway"},
      {"a code without reason phrase", Form::Common, 599, {}, "599 <unknown status code>"},
      {"a body that breaks off after the object", Form::Common, 429, {common, xstd::Error("reset")},
       "Incorrect API key provided"},
      {"a body that breaks off inside the object", Form::Common, 429, {R"({"error":{"mess)", xstd::Error("reset")},
       "429 Too Many Requests"},
      {"a body that is not UTF-8", Form::Common, 400, {"{\"error\":{\"message\":\"\xFF\"}}"}, "400 Bad Request"},
      {"string form", Form::String, 404, {R"({"error":"Model not found","code":404})"}, "Model not found"},
      {"string form given the common form", Form::String, 401, {common}, "Incorrect API key provided"},
      {"string form whose error is an object without message", Form::String, 400, {R"({"error":{"code":1}})"},
       "400 Bad Request"},
      {"string form whose error is a number", Form::String, 400, {R"({"error":4})"}, "400 Bad Request"},
      {"Google form", Form::Google, 400,
       {R"({"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}})"}, "API key not valid."},
      {"Google form, undecodable 503", Form::Google, 503, {"Service Unavailable"},
       "response error, status=503 Service Unavailable"},
      {"Google form, empty", Form::Google, 599, {}, "response error, status=599 <unknown status code>"},
      {"common, a record padded to the limit", Form::Common, 401,
       {common, std::string(16 * 1024 - common.size(), ' ')}, "Incorrect API key provided"},
      {"common, a record padded past the limit", Form::Common, 401,
       {common, std::string(16 * 1024 - common.size() + 1, ' ')},
       "401 Unauthorized (the error reply is larger than 16 KiB)"},
      {"string form past the limit", Form::String, 404, {std::string(100'000, 'x')},
       "404 Not Found (the error reply is larger than 16 KiB)"},
      {"Google form past the limit", Form::Google, 503, {std::string(100'000, 'x')},
       "response error, status=503 Service Unavailable (the error reply is larger than 16 KiB)"},
  };
  for (const auto& c : cases) {
    // The steps are copied from the const case into a new body, and wait runs the reader to its
    // end before the next case starts.
    EXPECT_EQ(wait(message_of(c.form, reply(c.status, ScriptedBody::of(c.body)))), c.message) << c.label;
  }
}

TEST(ResponseErrorFromHttpResponse, LogsEachErrorOnceWithItsWholeBody) {
  // Must exist before the first reader runs, since it collects the records the calls below
  // produce.
  xlog::testing::LogCapture capture;
  // The returned messages are ignored here; the calls are made for what they log. They run one
  // after another, which fixes the order of the records.
  wait(message_of(Form::Common, reply(500, http_client::AsyncBody())));
  wait(message_of(Form::String, reply(404, http_client::AsyncBody(std::string(R"({"error":"No \"model\""})")))));
  wait(message_of(Form::Google, reply(503, http_client::AsyncBody(std::string("down")))));

  std::vector<std::string> lines;
  // Joins target and message so that one comparison checks both. Common and String log under the
  // same target, Google under another.
  for (const auto& record : capture.records()) lines.push_back(record.target + " | " + record.message);
  // ElementsAre wants exactly these three in this order, so an error logged twice fails too. The
  // message inside the error is printed quoted and escaped, while the body follows as it was
  // received; the empty body leaves nothing after "body=".
  EXPECT_THAT(
      lines,
      ElementsAre(
          "ai::provider::xresponse::response_error::response_error_from_http_response | "
          R"(response_error=ResponseError { error: Error { message: "500 Internal Server Error" } }, body=)",
          "ai::provider::xresponse::response_error::response_error_from_http_response | "
          R"(response_error=ResponseStringError { error: "No \"model\"" }, body={"error":"No \"model\""})",
          "ai::provider::google_ai::response_error | "
          "response_error=ResponseError { error: Error { message: \"response error, status=503 Service Unavailable\" "
          "} }, body=down"));
}

TEST(ResponseErrorFromHttpResponse, LogsTheStartOfALongBody) {
  xlog::testing::LogCapture capture;
  // The letter changes at byte 1024, so a log cut one byte late would show a "b" and one cut early
  // would lack an "a". At 5024 bytes the body stays under the 16 KiB limit, which therefore plays
  // no part here.
  const std::string body = std::string(1024, 'a') + std::string(4000, 'b');
  wait(message_of(Form::Common, reply(500, http_client::AsyncBody(body))));
  // Google has its own reader, so the shortening is checked there as well.
  wait(message_of(Form::Google, reply(500, http_client::AsyncBody(body))));
  const auto lines = capture.messages(xlog::Level::Error);
  // Without this check, a missing record would let the loop below pass with nothing to look at.
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_THAT(line, ::testing::EndsWith(", body=" + std::string(1024, 'a') + "..."));
}

}  // namespace
}  // namespace ai::provider::tests
