/*
 * Feeds scripted Gemini event bodies through the response stream and checks the sequence of items
 * it gives. Each item is flattened to a short string that keeps apart plain text, a list of parts,
 * an item without content and an error. A body travels from items_of() into the stream, through
 * the collect() coroutine, which describes items as they arrive, and back as a vector of strings.
 * One table covers single events, and a second test covers several events with a broken one among
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ai/google_ai/response.h"
#include "ai/google_ai/response_stream.h"
#include "provider/support.h"
#include "xstd/overloaded.h"

namespace ai::google_ai {
namespace {

using provider::tests::ScriptedBody;
using provider::tests::wait;

// Expected whenever an event is refused as a whole, be it for a wrong type, a missing required
// member or a role that is not accepted.
const std::string kUnreadable = "error: " + std::string(provider::kInvalidResponseFormat);

// "text: …", "parts: [text a, base64 …]", "no content", "error: …".
std::string describe(const provider::StreamItem& item) {
  // The error has to be ruled out first, since the lines below reach into the item's value.
  if (!item) return "error: " + item.error().message();
  // None of the expectations here include a message id, so an item that carries one shows up as a
  // mismatch instead of passing unnoticed.
  if (item->provider_message_id) return "unexpected message id";
  // Kept apart from "parts: []": here the item has no content at all, while the other is content
  // whose list of parts is empty.
  if (!item->content) return "no content";
  // The content's form is either a single text or a list of parts, and the visitor needs a case
  // for both. The distinct prefixes let a test tell one text from a list holding one text.
  return std::visit(xstd::Overloaded{
                        [](const xstd::SharedString& text) { return "text: " + text.to_string(); },
                        [](const api::Content::Parts& parts) {
                          std::string text = "parts: [";
                          for (std::size_t i = 0; i < parts.size(); ++i) {
                            if (i > 0) text += ", ";
                            if (const auto* part = std::get_if<api::Text>(&parts[i])) {
                              text += "text " + part->text.to_string();
                            } else if (const auto* file = std::get_if<api::Base64File>(&parts[i])) {
                              text += "base64 " + file->base64.to_string();
                            } else {
                              // Part kinds that these tests do not expect still leave a visible
                              // entry, so they can't slip through silently.
                              text += "other";
                            }
                          }
                          return text + "]";
                        },
                    },
                    item->content->form());
}

// The stream is taken by value so that it lives in the coroutine's frame across each co_await. An
// error is collected like any other item and the loop goes on until the stream reports its end, so
// anything delivered after an error would show up in the comparison.
provider::tests::Future<std::vector<std::string>> collect(provider::ResponseStream stream) {
  std::vector<std::string> items;
  for (;;) {
    auto item = co_await stream.next();
    if (!item) co_return items;
    items.push_back(describe(*item));
  }
}

// The whole body is handed over as one piece, and a new stream is made for each call.
std::vector<std::string> items_of(const std::string& body) {
  return wait(collect(response_stream(ScriptedBody::of({body}))));
}

// The argument is the inside of the parts array: several parts are joined with commas by the
// caller.
std::string candidate(const std::string& parts) {
  return R"({"content":{"parts":[)" + parts + R"(],"role":"model"}})";
}

// Checks one event at a time, including events that lead to two items, such as a text followed by
// the reason why the reply stopped.
TEST(GoogleResponse, WhatEachEventGives) {
  struct Case {
    std::string label;
    std::string data;
    std::vector<std::string> items;
  };
  // A lone text part becomes plain text, but parts are not unwrapped after dropping: a thought and
  // {"text":"x"} come in as two, one is dropped, and the result is still "parts: [text x]". Parts
  // of several candidates end up in one list. A finish reason such as SAFETY or MAX_TOKENS gives
  // the event's own item first, even if that is "no content", and then the error, whereas a
  // blocked prompt or an error object gives the error alone. If an error object has no message,
  // its code is used: "Error 400".
  const std::vector<Case> cases = {
      {"one text", R"({"candidates":[)" + candidate(R"({"text":"Hi"})") + "]}", {"text: Hi"}},
      {"two texts stay two parts", R"({"candidates":[)" + candidate(R"({"text":"a"},{"text":"b"})") + "]}",
       {"parts: [text a, text b]"}},
      {"inline data loses its type",
       R"({"candidates":[)" + candidate(R"({"inlineData":{"mimeType":"image/jpeg","data":"/9j/4AAQ"}})") + "]}",
       {"parts: [base64 /9j/4AAQ]"}},
      {"a text marked as thought is reasoning, never the answer",
       R"({"candidates":[)" + candidate(R"({"text":"Hmm","thought":true})") + "]}", {"parts: []"}},
      {"a thought beside the answer",
       R"({"candidates":[)" + candidate(R"({"text":"Hmm","thought":true},{"text":"x","thoughtSignature":"sig"})") + "]}",
       {"parts: [text x]"}},
      {"a thought is dropped",
       R"({"candidates":[)" + candidate(R"({"thought":true,"thoughtSignature":"sig"},{"text":"x"})") + "]}",
       {"parts: [text x]"}},
      {"function call and response are dropped",
       R"({"candidates":[)" +
           candidate(R"({"functionCall":{"name":"f","args":null}},{"functionResponse":{"name":"f","response":[1]}})") +
           "]}",
       {"parts: []"}},
      {"code and its result are skipped, the text after them kept",
       R"({"candidates":[)" +
           candidate(R"j({"executableCode":{"language":"PYTHON","code":"print(6*7)"}},)j"
                     R"({"codeExecutionResult":{"outcome":"OUTCOME_OK","output":"42\n"}},{"text":"It is 42."})") +
           "]}",
       {"parts: [text It is 42.]"}},
      {"a lone thought signature is a part of no known shape",
       R"({"candidates":[)" + candidate(R"({"thoughtSignature":"sig"})") + "]}", {"parts: []"}},
      {"a part that is no object", R"({"candidates":[)" + candidate(R"("text")") + "]}", {kUnreadable}},
      {"usage only", R"({"usageMetadata":{"promptTokenCount":5,"totalTokenCount":null}})", {"no content"}},
      {"nothing", "{}", {"no content"}},
      {"an error object ends the reply", R"({"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})",
       {"error: The model is overloaded."}},
      {"an error object without message", R"({"error":{"code":400}})", {"error: Error 400"}},
      {"two candidates", R"({"candidates":[)" + candidate(R"({"text":"x"})") + "," + candidate(R"({"text":"y"})") + "]}",
       {"parts: [text x, text y]"}},
      {"a candidate without content adds nothing",
       R"({"candidates":[{"finishReason":"STOP","index":0},)" + candidate(R"({"text":"y"})") + "]}", {"text: y"}},
      {"only a finish reason", R"({"candidates":[{"finishReason":"STOP"}]})", {"no content"}},
      {"a refusal finish reason ends the reply after the text",
       R"({"candidates":[{"content":{"parts":[{"text":"I"}],"role":"model"},"finishReason":"SAFETY"}]})",
       {"text: I", "error: The reply was stopped: SAFETY"}},
      {"with its finish message",
       R"({"candidates":[{"finishReason":"PROHIBITED_CONTENT","finishMessage":"Not allowed."}]})",
       {"no content", "error: The reply was stopped: PROHIBITED_CONTENT (Not allowed.)"}},
      {"the output limit cuts the reply short", R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})",
       {"no content", "error: The reply was cut short: MAX_TOKENS"}},
      {"content without parts", R"({"candidates":[{"content":{"role":"model"}}]})", {"parts: []"}},
      {"content without role", R"({"candidates":[{"content":{"parts":[{"text":"Hi"}]}}]})", {"text: Hi"}},
      {"content with another role", R"({"candidates":[{"content":{"parts":[],"role":"function"}}]})", {kUnreadable}},
      {"null parts", R"({"candidates":[{"content":{"parts":null,"role":"model"}}]})", {kUnreadable}},
      {"ratings with unknown names read",
       R"({"candidates":[{"content":{"parts":[{"text":"ok"}],"role":"model"},"safetyRatings":[)"
       R"({"category":"HARM_CATEGORY_CIVIC_INTEGRITY","probability":"VERY_LOW"},)"
       R"({"category":"HARM_CATEGORY_HARASSMENT","probability":"NEGLIGIBLE"}]}]})",
       {"text: ok"}},
      {"a rating without category", R"({"candidates":[{"safetyRatings":[{"probability":"LOW"}]}]})", {kUnreadable}},
      {"a category that is no string", R"({"candidates":[{"safetyRatings":[{"category":7,"probability":"LOW"}]}]})",
       {kUnreadable}},
      {"a blocked prompt", R"({"promptFeedback":{"blockReason":"SAFETY","safetyRatings":[]}})",
       {"error: The prompt was blocked: SAFETY"}},
      {"a blocked prompt without ratings, with a message",
       R"({"promptFeedback":{"blockReason":"OTHER","blockReasonMessage":"Try again."}})",
       {"error: The prompt was blocked: OTHER (Try again.)"}},
      {"prompt feedback without a block", R"({"promptFeedback":{"safetyRatings":[]}})", {"no content"}},
      {"citations", R"({"candidates":[{"citationMetadata":{"citationSources":[{"startIndex":1,"uri":"u"}]}}]})",
       {"no content"}},
      {"citations without sources", R"({"candidates":[{"citationMetadata":{}}]})", {kUnreadable}},
      {"a negative count", R"({"usageMetadata":{"totalTokenCount":-1}})", {kUnreadable}},
      {"a fractional count", R"({"usageMetadata":{"totalTokenCount":1.5}})", {kUnreadable}},
  };
  // The events end in CRLF pairs here, while the next test uses bare newlines, so both line
  // endings are covered.
  for (const auto& c : cases) EXPECT_EQ(items_of("data: " + c.data + "\r\n\r\n"), c.items) << c.label;
}

// An unreadable event in the middle does not stop the reply: "lo" and the usage event after it are
// still delivered, and the error comes as the last item.
TEST(GoogleResponse, AStreamOfEvents) {
  // The explicit std::string gives the first + an object to work on, as two string literals cannot
  // be added. The last event ends in a single newline and must still be read.
  const std::string body = "data: " + std::string(R"({"candidates":[)") + candidate(R"({"text":"Hel"})") + "]}\n\n" +
                           "data: {not json}\n\n" + "data: " + R"({"candidates":[)" + candidate(R"({"text":"lo"})") +
                           "]}\n\n" + R"(data: {"usageMetadata":{"totalTokenCount":9}})" + "\n";
  EXPECT_EQ(items_of(body), (std::vector<std::string>{"text: Hel", "text: lo", "no content", kUnreadable}));
}

}  // namespace
}  // namespace ai::google_ai
