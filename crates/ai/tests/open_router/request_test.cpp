/*
 * Pins the JSON that OpenRouter requests are written as. Most tests start from an api::Request,
 * convert it and compare the whole text, so they also catch settings that should not be sent. One
 * test fills the request records by hand to reach members the conversion leaves unset, and the
 * last checks the debug text, where long image data is cut. The conversion leaves stream off; a
 * caller that wants a stream sets it afterwards.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/api/request.h"
#include "ai/open_router/request.h"
#include "xstd/json/codec.h"

namespace ai::open_router {
namespace {

// A JPEG's first bytes (FF D8 FF E0 …), as Base64.
constexpr std::string_view kJpeg = "/9j/4AAQSkZJRgABAQ";

api::Message user(api::Content content) { return api::UserMessage{std::move(content)}; }

// Gives the request just as the conversion leaves it, so stream is false in every text compared
// through this helper.
std::string json_of(api::Request request) { return xstd::json::to_string(request_from_api_request(std::move(request))); }

// Sets nearly every field of the request to show which ones reach the wire. Web search, reasoning
// effort, both penalties, top_p and top_k are set here and are absent from the expected JSON.
TEST(OpenRouterRequest, AWholeRequestAsSent) {
  std::vector<api::Message> messages;
  // The Base64 image becomes a data URL whose type, image/jpeg, follows from its first characters.
  // The remote file has no counterpart in the expected content.
  messages.push_back(user(api::content_from_parts(
      {api::Text{"What is this?"}, api::Base64File{xstd::SharedString(kJpeg)}, api::RemoteFile{"https://x.test/a.png"}})));
  // The provider's message id is not sent back: the expected assistant message has only role and
  // content.
  messages.push_back(api::AssistantMessage{.provider_message_id = xstd::SharedString("gen-1"), .content = api::Content("A cat.")});
  messages.push_back(user(api::Content("Sure?")));
  Request request = request_from_api_request(api::Request{.model_id = "openai/gpt-4o",
                                                          .messages = std::move(messages),
                                                          .is_web_search_enabled = true,
                                                          .reasoning_effort = api::ReasoningEffort::High,
                                                          .system_prompt = xstd::SharedString("Be brief."),
                                                          .temperature = 0.5,
                                                          .output_token_limit = 1000,
                                                          .presence_penalty = 0.5,
                                                          .frequency_penalty = 0.5,
                                                          .top_p = 0.9,
                                                          .top_k = 40});
  // Set after the conversion, as the chat dispatch does before it sends.
  request.stream = true;
  // The system prompt travels as the first message. A content that is a single text is written as
  // a plain string, and one made of parts as an array.
  EXPECT_EQ(xstd::json::to_string(request),
            R"({"model":"openai/gpt-4o","messages":[)"
            R"({"role":"system","content":"Be brief."},)"
            R"({"role":"user","content":[{"type":"text","text":"What is this?"},)"
            R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ"}}]},)"
            R"({"role":"assistant","content":"A cat."},)"
            R"({"role":"user","content":"Sure?"}],)"
            R"("stream":true,"max_tokens":1000,"temperature":0.5,"usage":{"include":false}})");
}

TEST(OpenRouterRequest, Settings) {
  struct Case {
    std::string label;
    api::Request request;
    std::string json;
  };
  std::vector<Case> cases;
  // Unset settings leave out their key, while messages, stream and usage are written even when
  // empty or false.
  cases.push_back({"nothing set: no temperature, so the model's own default applies", api::Request{.model_id = "m"},
                   R"({"model":"m","messages":[],"stream":false,"usage":{"include":false}})"});
  // Zero must be told apart from unset: a check for a non-zero value would drop this temperature
  // and let the model's default apply.
  cases.push_back({"a temperature of 0 is sent", api::Request{.model_id = "m", .temperature = 0.0},
                   R"({"model":"m","messages":[],"stream":false,"temperature":0.0,"usage":{"include":false}})"});
  // A negative limit is raised to zero, so -5 becomes "max_tokens":0, and the temperature passes
  // through unchanged.
  cases.push_back({"unscaled temperature, negative limit", api::Request{.model_id = "m", .temperature = 0.3, .output_token_limit = -5},
                   R"({"model":"m","messages":[],"stream":false,"max_tokens":0,"temperature":0.3,"usage":{"include":false}})"});
  // JSON has no way to write NaN. The key stays, with null as its value.
  cases.push_back({"temperature not finite", api::Request{.model_id = "m", .temperature = std::numeric_limits<double>::quiet_NaN()},
                   R"({"model":"m","messages":[],"stream":false,"temperature":null,"usage":{"include":false}})"});
  // Each request is moved out of its case, so the table can be walked only once.
  for (auto& c : cases) EXPECT_EQ(json_of(std::move(c.request)), c.json) << c.label;
}

// Fills the records directly, to cover the JSON of tool calls, tool results, stop texts, tool
// choice and reasoning.
TEST(OpenRouterRequest, RecordsTheConversionNeverBuilds) {
  struct Case {
    std::string label;
    std::string json;
    std::string expected;
  };
  // The whole number 1 is written as 1.0, because the temperature is a floating-point value.
  Request request{.model = "m", .temperature = 1};
  // An assistant message that only calls tools writes "content":null and keeps the key. The
  // arguments are a string that happens to hold JSON, so their quotes come out escaped.
  request.messages.emplace_back(AssistantMessage{
      .content = std::nullopt,
      .tool_calls = {ToolCall{.id = "call_1", .function = FunctionContent{"weather", R"({"city":"Oslo"})"}}}});
  // Carries the id of the call above, which is what ties a result to its call.
  request.messages.emplace_back(ToolMessage{.content = Content(xstd::SharedString("12°C")), .tool_call_id = "call_1"});
  request.stop = {"\n\n"};
  request.tool_choice = ToolChoice(ToolChoiceMode::Required);
  // False is sent, since it differs from unset, which leaves the key out.
  request.parallel_tool_calls = false;
  // The first tool leaves description and parameters unset, and both appear as null. The second
  // passes its schema on as a JSON object, not as a string.
  request.tools = {Tool{.function = Function{.name = "weather"}},
                   Tool{.function = Function{.name = "time",
                                             .description = xstd::SharedString("Now"),
                                             .parameters = xstd::json::Value::parse(R"({"type":"object"})")}}};
  request.reasoning = Reasoning{.effort = xstd::SharedString("high"), .exclude = true};
  // The first case turns the request into text right here, so every member has to be set before
  // this table is built.
  const std::vector<Case> cases = {
      {"every member", xstd::json::to_string(request),
       R"({"model":"m","messages":[)"
       R"({"role":"assistant","content":null,"tool_calls":[{"id":"call_1","type":"function",)"
       R"("function":{"name":"weather","arguments":"{\"city\":\"Oslo\"}"}}]},)"
       R"({"role":"tool","content":"12°C","tool_call_id":"call_1"}],)"
       R"("stream":false,"stop":["\n\n"],"temperature":1.0,"tool_choice":"required","parallel_tool_calls":false,)"
       R"("tools":[{"type":"function","function":{"name":"weather","description":null,"parameters":null}},)"
       R"({"type":"function","function":{"name":"time","description":"Now","parameters":{"type":"object"}}}],)"
       R"("reasoning":{"effort":"high","exclude":true},"usage":{"include":false}})"},
      {"one tool as the choice", xstd::json::to_string(ToolChoice(Tool{.function = Function{.name = "f"}})),
       R"({"type":"function","function":{"name":"f","description":null,"parameters":null}})"},
      {"empty reasoning", xstd::json::to_string(Reasoning{}), "{}"},
      {"system message with parts",
       xstd::json::to_string(Message(SystemMessage{Content(std::vector<Part>{TextPart{"a"}})})),
       R"({"role":"system","content":[{"type":"text","text":"a"}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.json, c.expected) << c.label;
}

TEST(OpenRouterRequest, DebugForm) {
  std::vector<api::Message> messages;
  // None of the 120 characters looks like a known image start, so the data URL falls back to
  // image/png.
  messages.push_back(user(api::content_from_parts({api::Text{"look"}, api::Base64File{xstd::SharedString(std::string(120, 'A'))}})));
  const Request request = request_from_api_request(
      api::Request{.model_id = "m", .messages = std::move(messages), .temperature = 0.5, .output_token_limit = 7});
  // The image URL is cut in the debug text: the 22 characters of "data:image/png;base64," and 74
  // of the 120 A's make 96, followed by "...". The JSON form has no such cut. Unset options print
  // as None and empty lists as [].
  EXPECT_EQ(fmt::format("{:?}", request),
            "Request { model: \"m\", messages: [UserMessage { content: Multipart([Text { text: \"look\" }, ImageUrl { "
            "image_url: \"data:image/png;base64," +
                std::string(74, 'A') +
                "...\" }]) }], stream: false, max_tokens: Some(7), stop: [], temperature: Some(0.5), tool_choice: None, "
                "parallel_tool_calls: None, tools: [], reasoning: None, usage: Usage { include: false } }");
}

}  // namespace
}  // namespace ai::open_router
