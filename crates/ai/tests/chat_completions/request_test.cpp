/*
 * Checks how an API request becomes the JSON body of a chat-completions call, mostly by comparing
 * the exact text. The system prompt becomes the first message, Base64 files become data URLs, some
 * numbers are rescaled and limited, and unset settings are left out. The shared conversion takes
 * the model id as it is. Two of the provider versions first look the id up in a catalogue of their
 * own and can therefore fail; the third passes it on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/api/request.h"
#include "ai/chat_completions/request.h"
#include "ai/hugging_face/request.h"
#include "ai/vercel/request.h"
#include "ai/x_ai/request.h"
#include "xstd/json/codec.h"

namespace ai::chat_completions {
namespace {

using api::ReasoningEffort;

// A JPEG's first bytes (FF D8 FF E0 …) and a PNG's, as Base64.
constexpr std::string_view kJpeg = "/9j/4AAQSkZJRgABAQ";
// The media type in the expected data URL comes from these leading bytes, so changing the start of
// either constant changes the expected JSON.
constexpr std::string_view kPng = "iVBORw0KGgoAAAANSUhEUgAA";

api::Message user(api::Content content) { return api::UserMessage{std::move(content)}; }

api::Content parts(std::vector<api::Part> list) { return api::content_from_parts(std::move(list)); }

std::vector<api::Message> one_user_text(std::string_view text) {
  std::vector<api::Message> messages;
  messages.push_back(user(api::Content(xstd::SharedString(text))));
  return messages;
}

// Takes the request by value, because the conversion consumes what it is given.
std::string json_of(api::Request request) { return xstd::json::to_string(request_from_api_request(std::move(request))); }

TEST(ChatCompletionsRequest, AWholeRequestInMemberOrder) {
  std::vector<api::Message> messages;
  // A plain text is sent as a JSON string, while a list of parts is sent as an array, even when it
  // has few entries.
  messages.push_back(user(api::Content("Hi")));
  messages.push_back(api::AssistantMessage{.provider_message_id = xstd::SharedString("r1"), .content = api::Content("Hello")});
  messages.push_back(user(parts({api::Text{"Look"}, api::Link{"https://example.com", "page"},
                                 api::Base64File{xstd::SharedString(kJpeg)}, api::Base64File{xstd::SharedString(kPng)}})));
  // Links are not sent. This message has nothing else, yet it stays in the history with an empty
  // array instead of vanishing.
  messages.push_back(user(parts({api::Link{"https://example.com", "page"}})));

  // Temperature and both penalties are doubled and held within limits: 0.7 gives 1.4, 0.5 gives
  // 1.0, and -1.5 would give -3.0 but stops at -2.0. top_p goes through unchanged. The web search
  // flag, top_k and the assistant's provider message id do not appear in the output.
  EXPECT_EQ(json_of(api::Request{.model_id = "qwen/qwen3-8b",
                                 .messages = std::move(messages),
                                 .is_web_search_enabled = true,
                                 .reasoning_effort = ReasoningEffort::High,
                                 .system_prompt = xstd::SharedString("Be brief."),
                                 .temperature = 0.7,
                                 .output_token_limit = 4096,
                                 .presence_penalty = 0.5,
                                 .frequency_penalty = -1.5,
                                 .top_p = 0.9,
                                 .top_k = 40}),
            R"({"model":"qwen/qwen3-8b","messages":[)"
            R"({"role":"system","content":"Be brief."},)"
            R"({"role":"user","content":"Hi"},)"
            R"({"role":"assistant","content":"Hello"},)"
            R"({"role":"user","content":[{"type":"text","text":"Look"},)"
            R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ"}},)"
            R"({"type":"image_url","image_url":{"url":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA"}}]},)"
            R"({"role":"user","content":[]}],)"
            R"("reasoning_effort":"high","stream":true,"max_completion_tokens":4096,"temperature":1.4,)"
            R"("presence_penalty":1.0,"frequency_penalty":-2.0,"top_p":0.9})");
}

TEST(ChatCompletionsRequest, SettingsAndMessages) {
  struct Case {
    std::string label;
    api::Request request;
    std::string expected;  // the members after "model"
  };
  // Starts from the smallest useful request, one user message, and applies one change, so the
  // difference in the JSON belongs to that setting.
  const auto with = [](auto change) {
    api::Request request{.model_id = "m", .messages = one_user_text("q")};
    change(request);
    return request;
  };
  // Shared start of the expected texts. The effort is written between the messages and "stream";
  // the numeric settings come after it.
  const std::string q = R"("messages":[{"role":"user","content":"q"}])";
  std::vector<Case> cases;
  cases.push_back({"nothing set", with([](api::Request&) {}), q + R"(,"stream":true)"});
  // Doubled this would be -0.6, which is below the range, so 0.0 is sent; the setting is not
  // dropped.
  cases.push_back({"temperature below", with([](api::Request& r) { r.temperature = -0.3; }),
                   q + R"(,"stream":true,"temperature":0.0)"});
  // Doubled this would be 6, so it stops at the upper limit, 2.0.
  cases.push_back({"temperature above", with([](api::Request& r) { r.temperature = 3; }),
                   q + R"(,"stream":true,"temperature":2.0)"});
  // JSON has no way to write infinity. The member is kept as null, unlike an unset setting, which
  // is left out.
  cases.push_back({"not finite", with([](api::Request& r) { r.top_p = std::numeric_limits<double>::infinity(); }),
                   q + R"(,"stream":true,"top_p":null)"});
  // A limit below zero is raised to 0 and still sent.
  cases.push_back({"negative limit", with([](api::Request& r) { r.output_token_limit = -5; }),
                   q + R"(,"stream":true,"max_completion_tokens":0)"});
  cases.push_back({"low effort", with([](api::Request& r) { r.reasoning_effort = ReasoningEffort::Low; }),
                   q + R"(,"reasoning_effort":"low","stream":true)"});
  cases.push_back({"system prompt first",
                   with([](api::Request& r) { r.system_prompt = xstd::SharedString("sys"); }),
                   R"("messages":[{"role":"system","content":"sys"},{"role":"user","content":"q"}],"stream":true)"});
  // The prompt becomes a message even when there is no history to put it before.
  cases.push_back({"only a system prompt", api::Request{.model_id = "m", .system_prompt = xstd::SharedString("sys")},
                   R"("messages":[{"role":"system","content":"sys"}],"stream":true)"});
  cases.push_back({"no history", api::Request{.model_id = "m"}, R"("messages":[],"stream":true)"});
  for (auto& c : cases) {
    const std::string json = json_of(std::move(c.request));
    const std::string head = R"({"model":"m",)";
    // Must stop on a mismatch: substr throws when its start lies beyond the end of the string, so
    // the next line needs the head to be there. The closing brace is added there because the
    // expected texts leave it out.
    ASSERT_EQ(json.substr(0, head.size()), head) << c.label;
    EXPECT_EQ(json.substr(head.size()), c.expected + "}") << c.label;
  }
}

// The catalogues are searched by the variant's name, not by the name that is sent: "Grok4" is
// accepted and goes out as "grok-4", while "grok-4" itself is refused.
TEST(ChatCompletionsRequest, CatalogueModels) {
  const auto request = [](std::string_view id) {
    return api::Request{.model_id = xstd::SharedString(id),
                        .messages = one_user_text("q"),
                        .reasoning_effort = ReasoningEffort::High,
                        .system_prompt = xstd::SharedString("sys"),
                        .temperature = 0.35};
  };
  // The system and user messages are the same in the provider outputs that use this; what differs
  // is the model name and whether the effort is sent.
  const std::string rest =
      R"("messages":[{"role":"system","content":"sys"},{"role":"user","content":"q"}],)";

  // This provider's conversion keeps the reasoning effort. The temperature 0.35 is doubled to 0.7,
  // as in the shared conversion.
  auto grok = x_ai::request_from_api_request(request("Grok4"));
  ASSERT_TRUE(grok.has_value());
  EXPECT_EQ(xstd::json::to_string(*grok),
            R"({"model":"grok-4",)" + rest + R"("reasoning_effort":"high","stream":true,"temperature":0.7})");
  // The match is exact, so "grok4" fails on the case of one letter.
  for (const std::string_view id : {"grok-4", "grok4", ""}) {
    auto refused = x_ai::request_from_api_request(request(id));
    ASSERT_FALSE(refused.has_value()) << id;
    EXPECT_EQ(refused.error().message(), "model id should be valid") << id;
  }

  // The request asks for high effort, but this conversion leaves the setting out.
  auto v0 = vercel::request_from_api_request(request("VZeroOnePointFiveMedium"));
  ASSERT_TRUE(v0.has_value());
  EXPECT_EQ(xstd::json::to_string(*v0), R"({"model":"v0-1.5-md",)" + rest + R"("stream":true,"temperature":0.7})");
  auto large = vercel::request_from_api_request(request("VZeroOnePointFiveLarge"));
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->model, vercel::LanguageModel::VZeroOnePointFiveLarge);
  // The name written to the JSON above is not accepted as an id here either, and the error text
  // differs from the other catalogue's.
  auto refused = vercel::request_from_api_request(request("v0-1.5-md"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Matching variant not found");

  // Returns the request itself and not a result that may hold an error, since there is no
  // catalogue to miss. The id goes through whole, including the part after the colon, and the
  // effort is left out here too.
  EXPECT_EQ(xstd::json::to_string(hugging_face::request_from_api_request(request("openai/gpt-oss-120b:cerebras"))),
            R"({"model":"openai/gpt-oss-120b:cerebras",)" + rest + R"("stream":true,"temperature":0.7})");
  EXPECT_EQ(xstd::json::to_string(hugging_face::request_from_api_request(
                api::Request{.model_id = "hf", .messages = one_user_text("q")})),
            R"({"model":"hf","messages":[{"role":"user","content":"q"}],"stream":true})");
  // A limit of 0 counts as set and is sent, unlike the missing limit in the case before.
  EXPECT_EQ(xstd::json::to_string(hugging_face::request_from_api_request(
                api::Request{.model_id = "hf", .messages = one_user_text("q"), .output_token_limit = 0})),
            R"({"model":"hf","messages":[{"role":"user","content":"q"}],"stream":true,"max_completion_tokens":0})");
}

TEST(ChatCompletionsRequest, DebugForms) {
  std::vector<api::Message> messages;
  messages.push_back(user(api::Content(xstd::SharedString(std::string(100, 'a')))));
  messages.push_back(user(parts({api::Text{"t"}, api::Base64File{xstd::SharedString(kPng)}})));
  auto grok = x_ai::request_from_api_request(api::Request{.model_id = "Grok3",
                                                          .messages = std::move(messages),
                                                          .reasoning_effort = ReasoningEffort::Low,
                                                          .system_prompt = xstd::SharedString("sys"),
                                                          .temperature = 0.25,
                                                          .output_token_limit = 10});
  ASSERT_TRUE(grok.has_value());
  // The values shown are the converted ones: the temperature 0.25 appears as 0.5, and stream is
  // true although the API request has no such setting. A catalogue model prints as its variant
  // name without quotes, and the 100-letter text is cut to 96 letters and dots.
  EXPECT_EQ(fmt::format("{:?}", *grok),
            "GenericRequest { model: Grok3, messages: [System { content: \"sys\" }, User { content: \"" +
                std::string(96, 'a') +
                "...\" }, User { content: \"\" }], reasoning_effort: Some(Low), stream: true, "
                "max_completion_tokens: Some(10), temperature: Some(0.5), presence_penalty: None, "
                "frequency_penalty: None, top_p: None }");
  // Here the model is a plain string, so it prints in quotes; unset settings print as None
  // although the JSON leaves them out.
  EXPECT_EQ(fmt::format("{:?}", request_from_api_request(api::Request{.model_id = "m"})),
            "GenericRequest { model: \"m\", messages: [], reasoning_effort: None, stream: true, "
            "max_completion_tokens: None, temperature: None, presence_penalty: None, frequency_penalty: None, "
            "top_p: None }");
}

}  // namespace
}  // namespace ai::chat_completions
