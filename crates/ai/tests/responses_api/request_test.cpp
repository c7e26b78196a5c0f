/*
 * Checks how a provider-neutral chat request becomes a Responses API request, and how that request
 * and its items are written out. The conversion tests build an `api::Request` with the small
 * helpers, pass it through `request_from_api_request`, and mostly compare the JSON text, so member
 * order and spacing count as well as values. The written-forms test skips the conversion and
 * serialises hand-built values, while the last test checks the debug format of a converted
 * request. Tables carry most of the cases, and each test builds its own input, so the tests can
 * run in any order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "ai/responses_api/request.h"
#include "xlog/testing/log_capture.h"
#include "xstd/json/codec.h"

namespace ai::responses_api {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

api::Message user(xstd::SharedString text) { return api::UserMessage{.content = api::Content(std::move(text))}; }

// The id is what later becomes `previous_response_id`. Passing "" still sets an id, which the
// conversion treats differently from a message that has none.
api::Message assistant(xstd::SharedString id, xstd::SharedString text = "reply") {
  return api::AssistantMessage{.provider_message_id = std::move(id), .content = api::Content(std::move(text))};
}

// Leaves `provider_message_id` unset instead of empty. The conversion skips such a message when it
// looks for the newest id, whereas an empty id ends the search.
api::Message assistant_without_id() { return api::AssistantMessage{.content = api::Content(xstd::SharedString("reply"))}; }

// Fields not set here keep their defaults, so a test that needs sampling values, tools or a system
// prompt sets them on the returned request.
api::Request chat(xstd::SharedString model, std::vector<api::Message> messages) {
  return api::Request{.model_id = std::move(model), .messages = std::move(messages)};
}

// Converts and serialises in one step. A refused request comes back as "error: " plus the message,
// so a failed text comparison prints the reason instead of reading a missing value.
std::string body_of(api::Request request) {
  auto built = request_from_api_request(std::move(request));
  if (!built) return "error: " + built.error().message();
  return xstd::json::to_string(*built);
}

// The input message of a user's text, as the builder writes it.
std::string user_input(std::string_view text) {
  // The doubled braces are fmt's escapes for single ones; only the last `{}` pair inside the text
  // quotes is a placeholder. The text is inserted without JSON escaping, so callers must pass text
  // without quotes or backslashes.
  return fmt::format(R"([{{"type":"message","role":"user","content":[{{"type":"input_text","text":"{}"}}],"status":null}}])",
                     text);
}

// Earlier turns are not resent: the conversion sends the last message and names the newest reply
// by id. For "first", reply "r1", "second", the input holds only "second" and
// `previous_response_id` is "r1".
TEST(RequestFromApiRequest, ConversationTable) {
  struct Case {
    const char* label;
    std::vector<api::Message> messages;
    std::string body;
  };
  // With web search left off, gpt-4o gets just this tool, so the same text closes every expected
  // body below.
  const std::string image_tool = R"("tools":[{"type":"image_generation"}])";
  // The rows differ in which reply id wins. A reply without an id is passed over, so "r1" still
  // counts; an empty id is taken as the newest and the member is left out, with no fall back to
  // "r1". In the "draft" row the last message is itself the reply "r1", so it supplies both the
  // input and the previous id. An empty conversation still writes `input` as an empty array.
  const std::vector<Case> cases = {
      {"the newest message alone, after the newest reply id",
       {user("first"), assistant("r1"), user("second")},
       R"({"model":"gpt-4o","input":)" + user_input("second") +
           R"(,"previous_response_id":"r1","stream":true,)" + image_tool + "}"},
      {"an assistant message without an id changes nothing",
       {user("first"), assistant("r1"), assistant_without_id(), user("second")},
       R"({"model":"gpt-4o","input":)" + user_input("second") +
           R"(,"previous_response_id":"r1","stream":true,)" + image_tool + "}"},
      {"a newest id that is empty gives none, even after a real one",
       {user("a"), assistant("r1"), user("b"), assistant(""), user("c")},
       R"({"model":"gpt-4o","input":)" + user_input("c") + R"(,"stream":true,)" + image_tool + "}"},
      {"a last assistant message goes out as the assistant's",
       {user("a"), assistant("r1", "draft")},
       R"({"model":"gpt-4o","input":[{"type":"message","role":"assistant","content":[{"type":"input_text","text":"draft"}],"status":null}],"previous_response_id":"r1","stream":true,)" +
           image_tool + "}"},
      {"no messages, no input", {}, R"({"model":"gpt-4o","input":[],"stream":true,)" + image_tool + "}"},
  };
  // Each row's messages are copied into the request because the table is const, and the label
  // identifies the failing row.
  for (const auto& c : cases) EXPECT_EQ(body_of(chat("gpt-4o", c.messages)), c.body) << c.label;
}

// Temperature is doubled and then clamped to the range 0.0 to 2.0, while `top_p` is passed
// through. Both are dropped for the reasoning models in the table, and a negative token limit is
// raised to 0.
TEST(RequestFromApiRequest, SamplingTable) {
  struct Case {
    const char* label;
    const char* model;
    std::optional<double> temperature;
    std::optional<double> top_p;
    std::optional<std::int64_t> limit;
    std::string expected;  // the members after "stream", before "tools"
  };
  // Worked through: 0.35 becomes 0.7; 1.5 becomes 3.0 and is cut to 2.0; -1 becomes -2.0 and is
  // raised to 0.0. NaN has no JSON number form, so it is expected as null. The last row uses o3 to
  // show that a reasoning model still gets its token limit although it loses the sampling values.
  const std::vector<Case> cases = {
      {"0.35 doubles", "gpt-4o", 0.35, std::nullopt, std::nullopt, R"("temperature":0.7)"},
      {"1.5 clamps to 2.0", "gpt-4o", 1.5, std::nullopt, std::nullopt, R"("temperature":2.0)"},
      {"-1 clamps to 0.0", "gpt-4o", -1.0, std::nullopt, std::nullopt, R"("temperature":0.0)"},
      {"not a number is written null", "gpt-4o", std::numeric_limits<double>::quiet_NaN(), std::nullopt,
       std::nullopt, R"("temperature":null)"},
      {"top_p goes unchanged", "gpt-4o", std::nullopt, 0.9, std::nullopt, R"("top_p":0.9)"},
      {"a reasoning model gets neither", "o3", 0.5, 0.9, std::nullopt, ""},
      {"nor does GPT-5", "gpt-5", 0.5, 0.9, std::nullopt, ""},
      {"a negative limit goes out as 0", "gpt-4o", std::nullopt, std::nullopt, -5, R"("max_output_tokens":0)"},
      {"a limit goes out unchanged", "o3", std::nullopt, std::nullopt, 4096, R"("max_output_tokens":4096)"},
  };
  // The conversation is empty in these requests, since the sampling members don't depend on the
  // messages.
  for (const auto& c : cases) {
    api::Request request = chat(xstd::SharedString(std::string_view(c.model)), {});
    request.temperature = c.temperature;
    request.top_p = c.top_p;
    request.output_token_limit = c.limit;
    const std::string body = body_of(std::move(request));
    // An empty expectation means that neither sampling member may appear, even though the row sets
    // both.
    if (c.expected.empty()) {
      EXPECT_THAT(body, Not(HasSubstr("temperature"))) << c.label;
      EXPECT_THAT(body, Not(HasSubstr("top_p"))) << c.label;
    } else {
      // The leading comma ties the match to the start of a member. It can be relied on because
      // `model` and `input` come before every member tested here.
      EXPECT_THAT(body, HasSubstr("," + c.expected)) << c.label << ": " << body;
    }
  }
}

// Image generation depends on the model and comes first; web search depends only on the request's
// flag and is appended after it. With neither, `tools` is still written, as an empty array.
TEST(RequestFromApiRequest, ToolsByModelThenWebSearch) {
  struct Case {
    const char* model;
    bool web_search;
    const char* tools;
  };
  // The rows pair close ids with different results: gpt-4 gets image generation and gpt-4-turbo
  // doesn't, gpt-5 gets it and gpt-5.1 doesn't. Choosing by id prefix would therefore break this
  // table; the choice has to be made per model.
  const Case cases[] = {
      {"gpt-4o", true, R"("tools":[{"type":"image_generation"},{"type":"web_search_preview"}])"},
      {"o3", false, R"("tools":[])"},
      {"o3", true, R"("tools":[{"type":"web_search_preview"}])"},
      {"gpt-5.1", false, R"("tools":[])"},
      {"gpt-5", false, R"("tools":[{"type":"image_generation"}])"},
      {"gpt-4", false, R"("tools":[{"type":"image_generation"}])"},
      {"gpt-4-turbo", false, R"("tools":[])"},
      {"gpt-4o-mini", false, R"("tools":[{"type":"image_generation"}])"},
      {"gpt-3.5-turbo", false, R"("tools":[])"},
  };
  for (const auto& c : cases) {
    api::Request request = chat(xstd::SharedString(std::string_view(c.model)), {});
    request.is_web_search_enabled = c.web_search;
    EXPECT_THAT(body_of(std::move(request)), HasSubstr(c.tools)) << c.model << ", web search " << c.web_search;
  }
}

// Covers one message with mixed parts, plus request fields that do and don't have a place in the
// body. Text comes first and the images keep their order.
TEST(RequestFromApiRequest, PartsBecomeInputTextAndImagesOfTheirOwnType) {
  api::Content content(xstd::SharedString("look"));
  // No image type is set on either file. The expected data URLs still differ, image/jpeg for this
  // one and image/png for the other, so the type has to come from the data itself.
  content.add_part_(api::Base64File{.base64 = "/9j/4AAQSkZJRgABAQ"});
  // The link sits between the two images and leaves no trace in the expected body: neither its URL
  // nor its page text is sent.
  content.add_part_(api::Link{.url = "https://example.com", .content = "page"});
  content.add_part_(api::Base64File{.base64 = "iVBORw0KGgoAAAANSUhEUg"});
  api::Request request = chat("o3", {api::UserMessage{.content = std::move(content)}});
  request.system_prompt = xstd::SharedString("Be brief.");
  request.reasoning_effort = api::ReasoningEffort::High;
  // The presence penalty and `top_k` have no counterpart in the expected body. Because the whole
  // text is compared, writing either one would fail the test.
  request.presence_penalty = 0.5;
  request.top_k = 3;

  // The system prompt goes out as `instructions`, not as an input message. The adjacent raw
  // strings join into one line of JSON.
  EXPECT_EQ(body_of(std::move(request)),
            R"({"model":"o3","input":[{"type":"message","role":"user","content":[)"
            R"({"type":"input_text","text":"look"},)"
            R"({"type":"input_image","detail":"auto","image_url":"data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ"},)"
            R"({"type":"input_image","detail":"auto","image_url":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg"}],)"
            R"("status":null}],"instructions":"Be brief.","reasoning":{"effort":"high","summary":null},)"
            R"("stream":true,"tools":[]})");
}

// The `reasoning` member needs both a model that takes it and an effort on the request; if either
// is missing, it is left out entirely and not written as null.
TEST(RequestFromApiRequest, TheReasoningEffortGoesToTheModelsThatReason) {
  struct Case {
    const char* model;
    std::optional<api::ReasoningEffort> effort;
    std::string reasoning;  // the member, or "" for none
  };
  // The last two rows each lack one condition: o3 has no effort set, and gpt-4o has one but
  // doesn't take it. Where the member is written, `summary` stays null because the conversion sets
  // only the effort.
  const std::vector<Case> cases = {
      {"o3", api::ReasoningEffort::Low, R"("reasoning":{"effort":"low","summary":null})"},
      {"o3", api::ReasoningEffort::Medium, R"("reasoning":{"effort":"medium","summary":null})"},
      {"gpt-5", api::ReasoningEffort::High, R"("reasoning":{"effort":"high","summary":null})"},
      {"o3", std::nullopt, ""},
      {"gpt-4o", api::ReasoningEffort::High, ""},
  };
  for (const Case& c : cases) {
    api::Request request = chat(xstd::SharedString(std::string_view(c.model)), {user("hi")});
    request.reasoning_effort = c.effort;
    const std::string body = body_of(std::move(request));
    if (c.reasoning.empty()) {
      EXPECT_THAT(body, Not(HasSubstr("reasoning"))) << c.model;
    } else {
      // The commas on both sides require a complete member: something precedes it, and `stream`
      // follows it.
      EXPECT_THAT(body, HasSubstr("," + c.reasoning + ",")) << c.model << ": " << body;
    }
  }
}

// Ids are matched whole and with case: a dated variant of a known id, the same id in capitals, an
// empty id and an unlisted one all fail with the same message.
TEST(RequestFromApiRequest, RefusesAnIdThatIsNotExactlyACatalogueId) {
  for (const char* id : {"gpt-4o-2024-08-06", "GPT-4o", "", "dall-e-3"}) {
    auto built = request_from_api_request(chat(xstd::SharedString(std::string_view(id)), {user("hi")}));
    // Must stop the test when a request was built, because the next line reads the error.
    ASSERT_FALSE(built.has_value()) << id;
    EXPECT_EQ(built.error().message(), "model id should be valid") << id;
  }
}

// Each conversion logs one debug message about the id it found, including when it found none.
TEST(RequestFromApiRequest, LogsThePreviousReplyId) {
  // Has to exist before the conversions run, so that their messages are captured.
  xlog::testing::LogCapture capture;
  ASSERT_TRUE(request_from_api_request(chat("gpt-4o", {assistant("r1"), user("a")})).has_value());
  ASSERT_TRUE(request_from_api_request(chat("gpt-4o", {user("a")})).has_value());
  // `ElementsAre` fixes both the number and the order of the messages, so any further debug
  // message captured during the two conversions fails this test.
  EXPECT_THAT(capture.messages(xlog::Level::Debug),
              ::testing::ElementsAre("previous_response_id=Some(\"r1\")", "previous_response_id=None"));
}

// ---- written forms ---------------------------------------------------------------

TEST(RequestJson, WrittenForms) {
  // `written` is produced while the table is being built, which lets rows of unrelated types share
  // one table.
  struct Case {
    const char* label;
    std::string written;
    const char* expected;
  };
  // An empty list and no list are different: `emplace` makes the optional hold an empty vector,
  // written as "tools":[], while the default request omits the member.
  Request with_tools;
  with_tools.tools.emplace();
  // Sets many of the optional members, leaving out for example `stream` and `instructions`, which
  // are then absent from the expected text. The two false flags are written, so a member is
  // omitted for being unset, not for being false.
  Request everything;
  everything.model = open_ai::LanguageModel::O3;
  // `input` holds either text or a list of items. The default request writes it as "", this one as
  // an array.
  everything.input = std::vector<InputListItem>{ItemReference{"msg_1"}};
  everything.include = std::vector<Include>{Include::FileSearchCallResults};
  everything.metadata = std::map<std::string, xstd::SharedString>{{"k", xstd::SharedString("v")}};
  everything.parallel_tool_calls = false;
  everything.reasoning = Reasoning{.effort = ReasoningEffort::High, .summary = std::nullopt};
  everything.service_tier = ServiceTier::Flex;
  everything.store = false;
  everything.text = TextConfig{TextFormatJsonObject{}};
  // This kind is written as the bare string "required"; the image generation kind in the table
  // below becomes an object with a `type`.
  everything.tool_choice = ToolChoice{ToolChoice::Kind::Required, {}};
  everything.truncation = Truncation::Disabled;
  everything.user = xstd::SharedString("u");

  // Whether an unset member is omitted or written as null is settled per type and member, so
  // neither rule can be applied throughout. A computer call omits its missing id, a function call
  // writes null; an image generation call omits a missing `result` but writes `quality` as null.
  // `type` comes first except in the function tool choice, where `name` does. Positional
  // initialisers follow member order: `Scroll{1, 2, 3, 4}` is scroll_x, scroll_y, x, y, and
  // `URLCitation{2, 5, ...}` puts end_index before start_index.
  const Case cases[] = {
      {"a minimal request", xstd::json::to_string(Request{}), R"({"model":"gpt-4o","input":""})"},
      {"an empty tool list", xstd::json::to_string(with_tools), R"({"model":"gpt-4o","input":"","tools":[]})"},
      {"members in declaration order", xstd::json::to_string(everything),
       R"({"model":"o3","input":[{"type":"item_reference","id":"msg_1"}],"include":["file_search_call.results"],)"
       R"("metadata":{"k":"v"},"parallel_tool_calls":false,"reasoning":{"effort":"high","summary":null},)"
       R"("service_tier":"flex","store":false,"text":{"format":{"type":"json_object"}},"tool_choice":"required",)"
       R"("truncation":"disabled","user":"u"})"},
      {"reasoning with both members null", xstd::json::to_string(Reasoning{}), R"({"effort":null,"summary":null})"},
      {"a function tool choice: name first", xstd::json::to_string(ToolChoice::function("f")),
       R"({"name":"f","type":"function"})"},
      {"a tool choice object", xstd::json::to_string(ToolChoice{ToolChoice::Kind::ImageGeneration, {}}),
       R"({"type":"image_generation"})"},
      {"a function tool without description",
       xstd::json::to_string(Tool(FunctionTool{.name = "f", .parameters = xstd::json::Value::object(), .strict = false,
                                               .description = std::nullopt})),
       R"({"type":"function","name":"f","parameters":{},"strict":false,"description":null})"},
      {"a JSON schema format without strict",
       xstd::json::to_string(TextFormat(JsonSchema{.schema = nullptr, .description = "d", .name = "n", .strict = {}})),
       R"({"type":"json_schema","schema":null,"description":"d","name":"n","strict":null})"},
      {"an image without file id or URL", xstd::json::to_string(InputContent(InputImage{})),
       R"({"type":"input_image","detail":"auto"})"},
      {"a file with only a name", xstd::json::to_string(InputContent(InputFile{.filename = xstd::SharedString("a.pdf")})),
       R"({"type":"input_file","filename":"a.pdf"})"},
      {"an image generation call written back",
       xstd::json::to_string(InputItem(ImageGenerationCall{.id = "ig_1", .status = ImageGenerationStatus::Generating})),
       R"({"type":"image_generation_call","id":"ig_1","status":"generating","quality":null})"},
      {"an image generation call with every member",
       xstd::json::to_string(InputItem(ImageGenerationCall{.id = "ig_1",
                                                           .status = ImageGenerationStatus::Completed,
                                                           .result = xstd::SharedString("QUJD"),
                                                           .revised_prompt = xstd::SharedString("a cat"),
                                                           .size = ImageSize::Auto,
                                                           .output_format = OutputFormat::Jpeg,
                                                           .quality = ImageQuality::High})),
       R"({"type":"image_generation_call","id":"ig_1","status":"completed","result":"QUJD","revised_prompt":"a cat",)"
       R"("size":"auto","output_format":"jpeg","quality":"high"})"},
      {"a computer call written back without id",
       xstd::json::to_string(InputItem(ComputerCall{.action = Screenshot{},
                                                    .call_id = "call_1",
                                                    .pending_safety_checks = {},
                                                    .status = ItemStatus::Completed})),
       R"({"type":"computer_call","action":{"type":"screenshot"},"call_id":"call_1","pending_safety_checks":[],)"
       R"("status":"completed"})"},
      {"a computer call output with nothing optional",
       xstd::json::to_string(InputItem(ComputerCallOutput{.call_id = "call_1",
                                                          .output = ComputerScreenshot{.image_url = xstd::SharedString("data:x")}})),
       R"({"type":"computer_call_output","id":null,"status":null,"call_id":"call_1",)"
       R"("output":{"type":"computer_screenshot","file_id":null,"image_url":"data:x"},)"
       R"("acknowledged_safety_checks":null})"},
      {"a function call without id",
       xstd::json::to_string(InputItem(FunctionCall{.arguments = "{}", .call_id = "c", .name = "f",
                                                    .status = ItemStatus::Completed})),
       R"({"type":"function_call","arguments":"{}","call_id":"c","id":null,"name":"f","status":"completed"})"},
      {"a function call output with nothing optional",
       xstd::json::to_string(InputItem(FunctionCallOutput{.call_id = "c", .output = "42"})),
       R"({"type":"function_call_output","id":null,"status":null,"call_id":"c","output":"42"})"},
      {"a scroll and a type action",
       xstd::json::to_string(std::vector<ComputerAction>{Scroll{1, 2, 3, 4}, Type{"hi"}}),
       R"([{"type":"scroll","scroll_x":1,"scroll_y":2,"x":3,"y":4},{"type":"type","text":"hi"}])"},
      {"an output message sent back",
       xstd::json::to_string(InputItem(OutputMessage{
           .content = {OutputText{.text = "t", .annotations = {URLCitation{2, 5, "T", "u"}}}, Refusal{"no"}},
           .id = "msg_1",
           .role = api::Role::Assistant,
           .status = ItemStatus::Completed})),
       R"({"type":"message","content":[{"type":"output_text","text":"t","annotations":[{"type":"url_citation",)"
       R"("end_index":2,"start_index":5,"title":"T","url":"u"}]},{"type":"refusal","refusal":"no"}],"id":"msg_1",)"
       R"("role":"assistant","status":"completed"})"},
      {"a reasoning item without status",
       xstd::json::to_string(InputItem(ReasoningItem{.id = "rs_1", .summary = {SummaryText{"s"}}})),
       R"({"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text","text":"s"}],"status":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.label;
}

// Unlike the JSON, the debug form lists unset members too, as None, and wraps set ones in Some.
// Enums appear under their code names, so the model reads FourOmni and not gpt-4o.
TEST(RequestJson, DebugFormShowsEveryMember) {
  api::Content content(xstd::SharedString("hi"));
  content.add_part_(api::Base64File{.base64 = "iVBORw0KGgoAAAANSUhEUg"});
  auto built = request_from_api_request(chat("gpt-4o", {api::UserMessage{.content = std::move(content)}}));
  ASSERT_TRUE(built.has_value());
  // The text names each member of the request and of the image generation tool in order, so
  // adding, renaming or moving one means updating this string. The image's data URL appears in
  // full, without shortening.
  EXPECT_EQ(fmt::format("{:?}", *built),
            "Request { model: FourOmni, input: [Message(InputMessage { role: User, content: [InputText { text: "
            "\"hi\" }, InputImage { detail: Auto, file_id: None, image_url: "
            "Some(\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg\") }], status: None })], include: None, "
            "instructions: None, max_output_tokens: None, metadata: None, parallel_tool_calls: None, "
            "previous_response_id: None, reasoning: None, service_tier: None, store: None, stream: Some(true), "
            "temperature: None, text: None, tool_choice: None, tools: Some([ImageGeneration { background: None, "
            "input_image_mask: None, model: None, moderation: None, output_compression: None, output_format: None, "
            "partial_images: None, quality: None, size: None }]), top_p: None, truncation: None, user: None }");
}

}  // namespace
}  // namespace ai::responses_api
