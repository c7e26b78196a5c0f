/*
 * Converts provider-neutral api::Request values into Gemini requests and compares the resulting
 * JSON as exact text, so member order and left-out members count as much as values. A failed
 * conversion is folded into an "error: ..." string, which lets one table hold successes and
 * failures alike. Another test fills a Request by hand to serialize record kinds such as function
 * calls and safety settings, without going through the conversion. The last one formats a
 * converted request with {:?} and checks that text too.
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
#include "ai/google_ai/request.h"
#include "xstd/json/codec.h"

namespace ai::google_ai {
namespace {

using api::ReasoningEffort;

// A JPEG's first bytes (FF D8 FF E0 …) as Base64.
constexpr std::string_view kJpeg = "/9j/4AAQSkZJRgABAQ";

// Taking the vector by value lets a test write its parts in braces at the call, after which the
// list is moved on into the content.
api::Content parts(std::vector<api::Part> list) { return api::content_from_parts(std::move(list)); }

// The request is consumed by try_from(), so a caller can't use it afterwards. The result must be
// tested before it is dereferenced, because a model id that matches no variant leaves an error in
// place of a Request.
std::string json_of(api::Request request) {
  auto converted = Request::try_from(std::move(request));
  if (!converted) return "error: " + converted.error().message();
  return xstd::json::to_string(*converted);
}

// Each row pairs an input request with the full JSON, or with the error text, that json_of() must
// return for it.
TEST(GoogleRequest, Conversions) {
  struct Case {
    std::string label;
    api::Request request;
    std::string json;
  };
  // Filled step by step rather than in one initializer because a loop further down adds rows whose
  // JSON is computed.
  std::vector<Case> cases;
  // With nothing set, contents and tools are still written as empty arrays, while the unset
  // generation settings and the system instruction are left out altogether.
  cases.push_back({"no settings", api::Request{.model_id = "gemini-2.5-flash"},
                   R"({"model":"gemini-2.5-flash","contents":[],"generationConfig":{"responseModalities":["TEXT"]},"tools":[]})"});
  // The model id alone decides the modalities: this one adds IMAGE to TEXT without any setting in
  // the request asking for it.
  cases.push_back({"an image model", api::Request{.model_id = "gemini-2.5-flash-image", .is_web_search_enabled = false},
                   R"({"model":"gemini-2.5-flash-image","contents":[],)"
                   R"("generationConfig":{"responseModalities":["TEXT","IMAGE"]},"tools":[]})"});
  // Web search turns into a googleSearch entry in tools, and the quotes in the prompt must come
  // out escaped in the JSON.
  cases.push_back({"web search and a system prompt",
                   api::Request{.model_id = "gemini-2.0-flash-preview-image-generation",
                                .is_web_search_enabled = true,
                                .system_prompt = xstd::SharedString("Be \"brief\".")},
                   R"({"model":"gemini-2.0-flash-preview-image-generation","contents":[],)"
                   R"("systemInstruction":{"parts":[{"text":"Be \"brief\"."}]},)"
                   R"("generationConfig":{"responseModalities":["TEXT","IMAGE"]},"tools":[{"googleSearch":{}}]})"});
  // Temperature and top_p go through as given. The two penalties are set here but have no member
  // in the expected JSON, and an empty system prompt is still sent as an empty text. The thinking
  // budget of 500 is half of the 1000-token limit.
  cases.push_back({"every setting, unscaled",
                   api::Request{.model_id = "gemini-3-pro-preview",
                                .reasoning_effort = ReasoningEffort::Medium,
                                .system_prompt = xstd::SharedString(""),
                                .temperature = 0.7,
                                .output_token_limit = 1000,
                                .presence_penalty = 0.5,
                                .frequency_penalty = 0.5,
                                .top_p = 0.9,
                                .top_k = 40},
                   R"({"model":"gemini-3-pro-preview","contents":[],"systemInstruction":{"parts":[{"text":""}]},)"
                   R"("generationConfig":{"responseModalities":["TEXT"],"maxOutputTokens":1000,"temperature":0.7,)"
                   R"("topP":0.9,"topK":40,"thinkingConfig":{"thinkingBudget":500}},"tools":[]})"});
  // JSON has no infinity, so that temperature is written as null rather than dropped, whereas the
  // negative limit and top_k disappear. With no usable limit, high effort keeps its full budget of
  // 20000.
  cases.push_back({"low and high effort, negative limit and top_k left out",
                   api::Request{.model_id = "gemini-2.5-pro",
                                .reasoning_effort = ReasoningEffort::High,
                                .temperature = std::numeric_limits<double>::infinity(),
                                .output_token_limit = -1,
                                .top_k = -3},
                   R"({"model":"gemini-2.5-pro","contents":[],"generationConfig":{"responseModalities":["TEXT"],)"
                   R"("temperature":null,"thinkingConfig":{"thinkingBudget":20000}},"tools":[]})"});
  // One row of the halving rule: the effort, the output limit sent with it and the thinking budget
  // that must result.
  struct Limited {
    ReasoningEffort effort;
    std::int64_t limit;
    int budget;
  };
  // The division rounds down: 4000 gives 2000, 9000 gives 4500, and 555 gives 277 rather than
  // 277.5.
  for (const Limited& l : {Limited{ReasoningEffort::Low, 4000, 2000}, Limited{ReasoningEffort::Medium, 9000, 4500},
                           Limited{ReasoningEffort::High, 555, 277}}) {
    // Only the budget is reduced; maxOutputTokens carries the limit unchanged. The expected JSON
    // is put together from the row's numbers, so the limit and the budget each appear in one
    // place.
    cases.push_back({"a limit below the effort's budget leaves half of it for the answer",
                     api::Request{.model_id = "gemini-2.5-flash", .reasoning_effort = l.effort, .output_token_limit = l.limit},
                     R"({"model":"gemini-2.5-flash","contents":[],"generationConfig":{"responseModalities":["TEXT"],)"
                     R"("maxOutputTokens":)" + std::to_string(l.limit) + R"(,"thinkingConfig":{"thinkingBudget":)" +
                         std::to_string(l.budget) + R"(}},"tools":[]})"});
  }
  // Half of 65536 would be 32768, well over the 5000 of low effort, so the budget stays at 5000
  // and is not raised to fill the limit.
  cases.push_back({"a limit far above the budget keeps it", api::Request{.model_id = "gemini-2.5-flash",
                                                                         .reasoning_effort = ReasoningEffort::Low,
                                                                         .output_token_limit = 65536},
                   R"({"model":"gemini-2.5-flash","contents":[],"generationConfig":{"responseModalities":["TEXT"],)"
                   R"("maxOutputTokens":65536,"thinkingConfig":{"thinkingBudget":5000}},"tools":[]})"});
  // Without a limit the effort's own budget is used as it is, which gives the 5000 that the case
  // above must keep.
  cases.push_back({"low effort", api::Request{.model_id = "gemini-2.0-flash-lite", .reasoning_effort = ReasoningEffort::Low},
                   R"({"model":"gemini-2.0-flash-lite","contents":[],"generationConfig":{"responseModalities":["TEXT"],)"
                   R"("thinkingConfig":{"thinkingBudget":5000}},"tools":[]})"});
  // Model ids are matched case-sensitively: a capital G is enough to make the whole conversion
  // fail.
  cases.push_back({"another letter case", api::Request{.model_id = "Gemini-2.5-flash"},
                   "error: Matching variant not found"});
  cases.push_back({"another provider's model", api::Request{.model_id = "claude-opus-4-5"},
                   "error: Matching variant not found"});
  // The reference is not const so that the request can really be moved out of its row; the label
  // and the expected JSON stay intact for the comparison.
  for (auto& c : cases) EXPECT_EQ(json_of(std::move(c.request)), c.json) << c.label;
}

// Each message becomes one entry of contents in the same order, with the assistant's role written
// as "model". What cannot be carried over is dropped from the parts, but the message itself stays.
TEST(GoogleRequest, MessagesBecomeContents) {
  // The Base64 part is given no media type, so the expected image/jpeg has to be derived from the
  // data. The remote file has no counterpart in the output.
  std::vector<api::Message> messages;
  messages.push_back(api::UserMessage{parts({api::Text{"What is this?"}, api::Base64File{xstd::SharedString(kJpeg)},
                                             api::RemoteFile{"https://example.com/a.png"}})});
  // The provider's message id is not passed on in the JSON.
  messages.push_back(api::AssistantMessage{.provider_message_id = xstd::SharedString("id_1"), .content = api::Content("A cat.")});
  // A link is left out, and as it is the only part here the message ends up with an empty parts
  // array. The empty string after it differs: it yields one part whose text is empty.
  messages.push_back(api::UserMessage{parts({api::Link{"https://example.com", "page text"}})});
  messages.push_back(api::UserMessage{api::Content("")});
  EXPECT_EQ(json_of(api::Request{.model_id = "gemini-2.5-flash", .messages = std::move(messages)}),
            R"({"model":"gemini-2.5-flash","contents":[)"
            R"({"parts":[{"text":"What is this?"},{"inlineData":{"mimeType":"image/jpeg","data":"/9j/4AAQSkZJRgABAQ"}}],"role":"user"},)"
            R"({"parts":[{"text":"A cat."}],"role":"model"},)"
            R"({"parts":[],"role":"user"},)"
            R"({"parts":[{"text":""}],"role":"user"}],)"
            R"("generationConfig":{"responseModalities":["TEXT"]},"tools":[]})");
}

// Builds the records directly to pin down their JSON form, including kinds of part that none of
// the conversions above produce.
TEST(GoogleRequest, RecordsTheConversionNeverBuilds) {
  Request request{.model = Model::Gemini25Pro};
  // Null arguments are written as null rather than left out, and the response keeps its members in
  // the given order, b before a, instead of sorting them.
  request.contents.push_back(Content{{FunctionCallPart{FunctionCall{"lookup", nullptr}},
                                      FunctionResponsePart{FunctionResponse{"lookup", xstd::json::Value::parse(R"({"b":1,"a":2})")}},
                                      ThoughtPart{true, "sig"}},
                                     Role::Model});
  // A config with nothing set must serialize to {}, which is distinct from having no config at
  // all, where the member is missing.
  request.generation_config = GenerationConfig{};
  request.safety_settings = std::vector<SafetySetting>{
      {HarmCategory::HateSpeech, HarmBlockThreshold::BlockOnlyHigh},
      {HarmCategory::DangerousContent, HarmBlockThreshold::BlockNone}};
  // The empty description and the empty parameters object are both written out, unlike unset
  // optional members.
  request.tools = std::vector<Tool>{FunctionDeclarationsTool{{FunctionDeclaration{"lookup", "", xstd::json::Value::object()}}}};
  request.tool_config = ToolConfig{FunctionCallingConfig{FunctionCallingMode::Any, std::vector<std::string>{"lookup"}}};
  EXPECT_EQ(xstd::json::to_string(request),
            R"({"model":"gemini-2.5-pro","contents":[{"parts":[{"functionCall":{"name":"lookup","args":null}},)"
            R"({"functionResponse":{"name":"lookup","response":{"b":1,"a":2}}},)"
            R"({"thought":true,"thoughtSignature":"sig"}],"role":"model"}],"generationConfig":{},)"
            R"("safetySettings":[{"category":"HARM_CATEGORY_HATE_SPEECH","threshold":"BLOCK_ONLY_HIGH"},)"
            R"({"category":"HARM_CATEGORY_DANGEROUS_CONTENT","threshold":"BLOCK_NONE"}],)"
            R"("tools":[{"functionDeclarations":[{"name":"lookup","description":"","parameters":{}}]}],)"
            R"("toolConfig":{"functionCallingConfig":{"mode":"any","allowedFunctionNames":["lookup"]}}})");
  // With no list of names given, allowedFunctionNames is omitted rather than written as null or as
  // an empty array.
  EXPECT_EQ(xstd::json::to_string(FunctionCallingConfig{FunctionCallingMode::None}), R"({"mode":"none"})");
}

TEST(GoogleRequest, DebugForm) {
  std::vector<api::Message> messages;
  messages.push_back(api::UserMessage{api::Content("Hi")});
  auto request = Request::try_from(api::Request{.model_id = "gemini-2.5-flash",
                                                .messages = std::move(messages),
                                                .is_web_search_enabled = true,
                                                .reasoning_effort = ReasoningEffort::Low,
                                                .system_prompt = xstd::SharedString("Be brief."),
                                                .temperature = 0.5});
  // Stops the test here if the conversion failed, as the next statement dereferences the result.
  ASSERT_TRUE(request);
  // Unlike the JSON, the debug form names unset members too, as None, and wraps set ones in Some.
  // Enumerators appear under their C++ names, so the model reads Gemini25Flash and not its id.
  EXPECT_EQ(fmt::format("{:?}", *request),
            R"(Request { model: Gemini25Flash, contents: [Content { parts: [TextPart { text: "Hi" }], role: User }], )"
            R"(system_instruction: Some(SystemInstruction { parts: [TextPart { text: "Be brief." }] }), )"
            R"(generation_config: Some(GenerationConfig { response_modalities: Some([Text]), candidate_count: None, )"
            R"(stop_sequences: None, max_output_tokens: None, temperature: Some(0.5), top_p: None, top_k: None, )"
            R"(thinking_config: Some(ThinkingConfig { thinking_budget: 5000 }) }), safety_settings: None, )"
            R"(tools: Some([GoogleSearch]), tool_config: None })");
}

}  // namespace
}  // namespace ai::google_ai
