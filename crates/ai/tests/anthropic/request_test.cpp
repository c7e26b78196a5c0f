/*
 * Checks how a provider-neutral request becomes an Anthropic one, and how that one is written as
 * JSON and as debug text. The JSON tests compare text, so key order and left-out keys count as
 * much as values. The settings hang together: a reasoning effort sets a thinking budget, and that
 * budget in turn moves `max_tokens` and the sampling members.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/anthropic/request.h"
#include "ai/api/request.h"
#include "xstd/json/codec.h"

namespace ai::anthropic {
namespace {

using api::ReasoningEffort;

// A JPEG's first bytes (FF D8 FF E0 …) and a PNG's, as Base64.
constexpr std::string_view kJpeg = "/9j/4AAQSkZJRgABAQ";
// The tests pass these without a media type, so the image/jpeg and image/png they expect must be
// worked out from the data itself.
constexpr std::string_view kPng = "iVBORw0KGgoAAAANSUhEUgAA";

api::Message user(api::Content content) { return api::UserMessage{std::move(content)}; }

api::Content parts(std::vector<api::Part> list) { return api::content_from_parts(std::move(list)); }

std::string json_of(api::Request request) { return xstd::json::to_string(Request::from(std::move(request))); }

// The starting value is the caller's limit held to the model's maximum, or that maximum when no
// limit is set. If it falls below the thinking budget, which is 2000 for low, 5000 for medium and
// 8000 for high effort, it is raised to the budget plus one.
TEST(AnthropicRequest, MaxTokensFromTheEffortTheLimitAndTheModel) {
  struct Case {
    std::string model;
    std::optional<ReasoningEffort> effort;
    std::optional<std::int64_t> limit;
    std::int64_t max_tokens;
  };
  // A limit of 4000 is under the medium budget of 5000, so 5001 is expected, while a limit of
  // 100000 is held to the model's 8192. Without an effort a limit of 1000 stays as it is.
  // "Claude-Opus-4-1" gets the same 4096 as "gpt-5", since a name in another case is an unknown
  // model.
  const std::vector<Case> cases = {
      {"claude-sonnet-4-5", ReasoningEffort::Medium, 4000, 5001},
      {"claude-sonnet-4-5", ReasoningEffort::Medium, std::nullopt, 64000},
      {"claude-3-haiku-20240307", ReasoningEffort::High, std::nullopt, 8001},
      {"claude-opus-4-1", std::nullopt, 1000, 1000},
      {"claude-opus-4-5", ReasoningEffort::High, 100, 8001},
      {"claude-haiku-4-5", ReasoningEffort::Low, std::nullopt, 8192},
      {"claude-3-5-haiku-latest", std::nullopt, 100000, 8192},
      {"claude-3-7-sonnet-latest", std::nullopt, std::nullopt, 64000},
      {"claude-opus-4-0", ReasoningEffort::Low, 1, 2001},
      {"Claude-Opus-4-1", std::nullopt, std::nullopt, 4096},
      {"gpt-5", std::nullopt, std::nullopt, 4096},
  };
  for (const auto& c : cases) {
    const Request request = Request::from(api::Request{.model_id = xstd::SharedString(c.model),
                                                       .reasoning_effort = c.effort,
                                                       .output_token_limit = c.limit});
    EXPECT_EQ(request.max_tokens, c.max_tokens) << c.model;
    // The effort alone decides this: claude-3-haiku-20240307 gets a thinking member too.
    EXPECT_EQ(request.thinking.has_value(), c.effort.has_value()) << c.model;
  }
}

// Seven messages go in and four come out. The link is dropped from its message, and a file of
// unknown type, an empty text and an empty part list leave nothing to send, so their messages go
// as a whole.
TEST(AnthropicRequest, AWholeRequestInKeyOrderWithWhatCannotBeSentLeftOut) {
  std::vector<api::Message> messages;
  messages.push_back(user(api::Content("Hi")));
  messages.push_back(api::AssistantMessage{.provider_message_id = xstd::SharedString("msg_1"), .content = api::Content("Hello")});
  messages.push_back(user(parts({api::Text{"Look"}, api::Link{"https://example.com", "page"},
                                 api::Base64File{xstd::SharedString(kJpeg)}, api::Base64File{xstd::SharedString(kPng)}})));
  messages.push_back(user(parts({api::file("/tmp/a.pdf", std::nullopt, xfile::FileType::Unknown)})));
  messages.push_back(user(api::Content("")));
  messages.push_back(user(parts({})));
  messages.push_back(user(api::Content("Well?")));

  // Low effort overrules several of these settings: temperature and top_k are left out, top_p
  // rises from 0.5 to 0.95, and the limit of 1000 becomes 2001 to stay above the budget of 2000.
  // The web search flag, both penalties and the provider's message id have no place in the
  // expected text either.
  const std::string json = json_of(api::Request{.model_id = "claude-opus-4-1",
                                                .messages = std::move(messages),
                                                .is_web_search_enabled = true,
                                                .reasoning_effort = ReasoningEffort::Low,
                                                .system_prompt = xstd::SharedString(""),
                                                .temperature = 0.5,
                                                .output_token_limit = 1000,
                                                .presence_penalty = 0.3,
                                                .frequency_penalty = 0.2,
                                                .top_p = 0.5,
                                                .top_k = 40});
  // The empty system prompt is still written as an empty string, whereas an unset one has no key
  // at all.
  EXPECT_EQ(json,
            R"({"model":"claude-opus-4-1","messages":[)"
            R"({"role":"user","content":"Hi"},)"
            R"({"role":"assistant","content":"Hello"},)"
            R"({"role":"user","content":[{"type":"text","text":"Look"},)"
            R"({"type":"image","source":{"type":"base64","media_type":"image/jpeg","data":"/9j/4AAQSkZJRgABAQ"}},)"
            R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"iVBORw0KGgoAAAANSUhEUgAA"}}]},)"
            R"({"role":"user","content":"Well?"}],)"
            R"("max_tokens":2001,"stream":false,"thinking":{"type":"enabled","budget_tokens":2000},"system":"",)"
            R"("top_p":0.95})");
}

TEST(AnthropicRequest, SamplingSettings) {
  struct Case {
    std::string label;
    std::optional<ReasoningEffort> effort;
    // NaN is written as null, since JSON has no number for it, but its key stays, unlike that of
    // an unset value.
    std::optional<double> temperature;
    std::optional<double> top_p;
    std::optional<std::int64_t> top_k;
    std::string expected;  // the members after "stream"
  };
  const std::vector<Case> cases = {
      {"none", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
      {"in range", std::nullopt, 0.5, 0.9, 40, R"("temperature":0.5,"top_p":0.9,"top_k":40)"},
      {"clamped above", std::nullopt, 1.7, 1.5, std::nullopt, R"("temperature":1.0,"top_p":1.0)"},
      {"clamped below", std::nullopt, -0.2, -1.0, -3, R"("temperature":0.0,"top_p":0.0,"top_k":0)"},
      {"not finite", std::nullopt, std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt,
       R"("temperature":null)"},
      {"thinking drops temperature and top_k", ReasoningEffort::Medium, 0.5, std::nullopt, 40,
       R"("thinking":{"type":"enabled","budget_tokens":5000})"},
      {"thinking raises top_p", ReasoningEffort::High, std::nullopt, 0.5, std::nullopt,
       R"("thinking":{"type":"enabled","budget_tokens":8000},"top_p":0.95)"},
      {"thinking keeps a higher top_p", ReasoningEffort::High, std::nullopt, 0.99, std::nullopt,
       R"("thinking":{"type":"enabled","budget_tokens":8000},"top_p":0.99)"},
      {"thinking clamps top_p first", ReasoningEffort::Low, std::nullopt, 1.5, std::nullopt,
       R"("thinking":{"type":"enabled","budget_tokens":2000},"top_p":1.0)"},
  };
  for (const auto& c : cases) {
    const std::string json = json_of(api::Request{.model_id = "claude-3-haiku-20240307",
                                                  .reasoning_effort = c.effort,
                                                  .temperature = c.temperature,
                                                  .top_p = c.top_p,
                                                  .top_k = c.top_k});
    // Cutting the text off after this member keeps `max_tokens`, which moves with the effort, out
    // of the comparison.
    const std::string head = R"("stream":false)";
    const std::string tail = json.substr(json.find(head) + head.size());
    EXPECT_EQ(tail, c.expected.empty() ? "}" : "," + c.expected + "}") << c.label;
  }
}

// Unset options leave no key, yet the empty message list is still written as a list. 4096 is what
// a model name that is not known gets.
TEST(AnthropicRequest, AnUnknownModelWithoutMessagesOrSettings) {
  EXPECT_EQ(json_of(api::Request{.model_id = "any-model", .system_prompt = xstd::SharedString("Be brief.")}),
            R"({"model":"any-model","messages":[],"max_tokens":4096,"stream":false,"system":"Be brief."})");
}

TEST(AnthropicRequest, RecordsTheConversionNeverBuilds) {
  // A default-built mark already writes the ephemeral type; a part made without a mark has no
  // cache_control key.
  const CacheControl cache;
  const ImageSource source{"base64", "image/gif", "R0lG"};
  // The keys are not in alphabetical order, so a writer that sorted them would fail the tool use
  // case.
  xstd::json::Value input = xstd::json::Value::parse(R"({"query":"weather","days":[1,2]})");
  struct Case {
    std::string label;
    Part part;
    std::string json;
  };
  // Null and unset differ here: a null tool input is written as null, while an unset cache mark is
  // left out. Plain tool result content is written as a string and multipart content as a list,
  // even when that list is empty.
  const std::vector<Case> cases = {
      {"text with cache", part::Text{"a\"b\\c\n", cache}, R"({"type":"text","text":"a\"b\\c\n","cache_control":{"type":"ephemeral"}})"},
      {"thinking", part::Thinking{"hmm", "sig"}, R"({"type":"thinking","thinking":"hmm","signature":"sig"})"},
      {"redacted thinking", part::RedactedThinking{"xyz"}, R"({"type":"redacted_thinking","data":"xyz"})"},
      {"image with cache", part::Image{source, cache},
       R"({"type":"image","source":{"type":"base64","media_type":"image/gif","data":"R0lG"},"cache_control":{"type":"ephemeral"}})"},
      {"tool use", part::ToolUse{"tu_1", "search", input, cache},
       R"({"type":"tool_use","id":"tu_1","name":"search","input":{"query":"weather","days":[1,2]},"cache_control":{"type":"ephemeral"}})"},
      {"tool use, null input", part::ToolUse{"tu_2", "now", nullptr}, R"({"type":"tool_use","id":"tu_2","name":"now","input":null})"},
      {"plain tool result", part::ToolResult{"tu_1", false, ToolResultContent(xstd::SharedString("sunny"))},
       R"({"type":"tool_result","tool_use_id":"tu_1","is_error":false,"content":"sunny"})"},
      {"multipart tool result",
       part::ToolResult{"tu_1", true,
                        ToolResultContent(std::vector<ToolResultPart>{tool_result_part::Text{"see"},
                                                                      tool_result_part::Image{source}}),
                        cache},
       R"({"type":"tool_result","tool_use_id":"tu_1","is_error":true,"content":[{"type":"text","text":"see"},)"
       R"({"type":"image","source":{"type":"base64","media_type":"image/gif","data":"R0lG"}}],"cache_control":{"type":"ephemeral"}})"},
      {"empty multipart tool result", part::ToolResult{"tu_3", false, ToolResultContent(std::vector<ToolResultPart>{})},
       R"({"type":"tool_result","tool_use_id":"tu_3","is_error":false,"content":[]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(xstd::json::to_string(c.part), c.json) << c.label;

  // An unset budget keeps its key with a null value, unlike the unset settings of a request, which
  // vanish.
  EXPECT_EQ(xstd::json::to_string(Thinking{}), R"({"type":"enabled","budget_tokens":null})");
  EXPECT_EQ(xstd::json::to_string(Message(AssistantMessage{Content(std::vector<Part>{})})),
            R"({"role":"assistant","content":[]})");
}

// The debug form shows unset members as None where the JSON leaves them out. The budget of 2000
// fits under the model's 8192, so `max_tokens` is not raised, but top_p still gets its floor of
// 0.95.
TEST(AnthropicRequest, DebugForm) {
  std::vector<api::Message> messages;
  messages.push_back(user(parts({api::Text{"Look"}, api::Base64File{xstd::SharedString(kPng)}})));
  Request request = Request::from(api::Request{.model_id = "claude-haiku-4-5",
                                               .messages = std::move(messages),
                                               .reasoning_effort = ReasoningEffort::Low,
                                               .system_prompt = xstd::SharedString("Be brief."),
                                               .top_p = 0.5});
  // The conversion leaves this false, as the JSON tests show, so streaming is switched on
  // afterwards.
  request.stream = true;
  EXPECT_EQ(fmt::format("{:?}", request),
            R"(Request { model: "claude-haiku-4-5", messages: [User { content: List([Text { text: "Look", )"
            R"(cache_control: None }, Image { source: ImageSource { source_type: "base64", media_type: "image/png", )"
            R"(data: "iVBORw0KGgoAAAANSUhEUgAA" }, cache_control: None }]) }], max_tokens: 8192, stream: true, )"
            R"(thinking: Some(Enabled { budget_tokens: Some(2000) }), system: Some("Be brief."), temperature: None, )"
            R"(top_p: Some(0.95), top_k: None })");
}

}  // namespace
}  // namespace ai::anthropic
