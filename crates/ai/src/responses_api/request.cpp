/*
 * Converts the program's own api::Request into a Request for the Responses API, and holds the
 * hand-written debug and JSON forms of some of its parts. request_from_api_request resolves the
 * model, which decides the tools and settings that may be sent, and takes the newest reply id from
 * the history. Only the last message becomes input; the id refers the service to the conversation
 * before it. That message is converted from the outside in, by input_message_from,
 * contents_from_api_content and contents_from_api_part. The ToolChoice codec reads and writes
 * through the same two name tables.
 */
#include "ai/responses_api/request.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "ai/api/catalogue.h"
#include "responses_api/debug_form.h"
#include "xlog/xlog.h"
#include "xstd/overloaded.h"
#include "xstd/scale.h"
#include "xstd/truncate.h"

namespace ai::responses_api {
namespace {

constexpr std::string_view kRequestLogTarget = "ai::provider::open_ai::language_model::responses_api::request::request";

// The models that draw with the image generation tool, by catalogue index:
// GPT-5, its mini and nano, the GPT-4.1 family, GPT-4, GPT-4o and its mini.
constexpr std::bitset<32> kImageGenerationModels(0x6fd0);

// The enumerator's value is the bit that is tested: 0x6fd0 has bits 4, 6 to 11, 13 and 14 set.
// Moving a model within the enum changes which models the mask means, and test() throws for an
// index of 32 or more.
bool offers_image_generation(open_ai::LanguageModel model) {
  return kImageGenerationModels.test(static_cast<std::size_t>(model));
}

// The newest recorded reply id, or none when the newest assistant message
// that has one holds the empty text.
std::optional<xstd::SharedString> previous_response_id(const std::vector<api::Message>& messages) {
  // Goes from the newest message back, past user messages and replies without an id. An empty id
  // stops the search: with the ids "a" and then "" the result is none, while "a" followed by a
  // reply with no id gives "a".
  for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
    const auto* assistant = std::get_if<api::AssistantMessage>(&*message);
    if (assistant == nullptr || !assistant->provider_message_id) continue;
    if (assistant->provider_message_id->empty()) return std::nullopt;
    return assistant->provider_message_id;
  }
  return std::nullopt;
}

ReasoningEffort reasoning_effort_of(api::ReasoningEffort effort) {
  switch (effort) {
    case api::ReasoningEffort::Low: return ReasoningEffort::Low;
    case api::ReasoningEffort::Medium: return ReasoningEffort::Medium;
    case api::ReasoningEffort::High: return ReasoningEffort::High;
  }
  // Reached only by a value outside the three enumerators.
  return ReasoningEffort::Medium;
}

}  // namespace

// Fails only when the model id is unknown. The request is taken by value, so its message, prompt
// and other parts can be moved out.
xstd::Result<Request> request_from_api_request(api::Request request) {
  auto model = api::model_from_id<open_ai::LanguageModel>(request.model_id.view());
  if (!model) return std::unexpected(xstd::Error("model id should be valid"));

  // Must run before the last message is moved from below, since that message may be the one that
  // holds the id.
  auto previous_id = previous_response_id(request.messages);

  std::vector<InputListItem> input;
  // An empty history gives an empty input, not an error; back() may not be called on an empty
  // vector.
  if (!request.messages.empty()) input.emplace_back(input_message_from(std::move(request.messages.back())));

  std::vector<Tool> tools;
  if (offers_image_generation(*model)) tools.emplace_back(ImageGeneration{});
  // A web search setting that was never made counts as off.
  if (request.is_web_search_enabled.value_or(false)) tools.emplace_back(WebSearch{});

  XLOG_DEBUG_T(kRequestLogTarget, "previous_response_id={}", debug_text(previous_id));

  // The reasoning models refuse temperature and top_p: a request that
  // carries either always fails.
  const bool reasons = api::catalogue_entry(*model).is_reasoning_supported;
  const bool takes_sampling = !reasons;

  Request built;
  built.model = *model;
  built.input = std::move(input);
  built.instructions = std::move(request.system_prompt);
  // The program's temperature runs from 0 to 1 and the service's from 0 to 2, so 0.5 is sent as 1.
  // top_p is passed on without scaling.
  if (takes_sampling && request.temperature) built.temperature = xstd::scale(*request.temperature, 0, 1, 0, 2);
  // A negative limit is sent as 0; an absent one leaves the field unset.
  if (request.output_token_limit) built.max_output_tokens = std::max<std::int64_t>(*request.output_token_limit, 0);
  if (takes_sampling) built.top_p = request.top_p;
  // The reverse of the sampling settings: effort is sent only to models that reason, and an effort
  // chosen for another model is left out.
  if (reasons && request.reasoning_effort) {
    built.reasoning = Reasoning{.effort = reasoning_effort_of(*request.reasoning_effort), .summary = std::nullopt};
  }
  built.previous_response_id = std::move(previous_id);
  built.tools = std::move(tools);
  // Streaming is always asked for, because reply_stream reads the reply as a series of events.
  built.stream = true;
  return built;
}

// The kind of message decides the role. The lambdas take references into the by-value parameter,
// which lets them move the content out instead of copying it.
InputMessage input_message_from(api::Message message) {
  return std::visit(xstd::Overloaded{
                        [](api::UserMessage& user) {
                          return InputMessage{.role = api::Role::User,
                                              .content = contents_from_api_content(std::move(user.content)),
                                              .status = std::nullopt};
                        },
                        [](api::AssistantMessage& assistant) {
                          return InputMessage{.role = api::Role::Assistant,
                                              .content = contents_from_api_content(std::move(assistant.content)),
                                              .status = std::nullopt};
                        },
                    },
                    static_cast<std::variant<api::UserMessage, api::AssistantMessage>&>(message));
}

// Plain text becomes a single InputText, even when it is empty. Parts keep their order, and those
// that can't be converted are left out, so the result can be an empty list.
std::vector<InputContent> contents_from_api_content(api::Content content) {
  std::vector<InputContent> contents;
  if (auto* text = std::get_if<xstd::SharedString>(&content.form())) {
    contents.emplace_back(InputText{std::move(*text)});
    return contents;
  }
  for (api::Part& part : std::get<api::Content::Parts>(content.form())) {
    if (auto converted = contents_from_api_part(std::move(part))) contents.push_back(std::move(*converted));
  }
  return contents;
}

std::optional<InputContent> contents_from_api_part(api::Part part) {
  if (auto* text = std::get_if<api::Text>(&part)) return InputContent(InputText{std::move(text->text)});
  if (auto* image = std::get_if<api::Base64File>(&part)) {
    // The image travels inside the request as a data URL: the media type "image/png" and the text
    // "AAAA" give "data:image/png;base64,AAAA". That is why file_id stays unset.
    std::string url = fmt::format("data:{};base64,{}", image->media_type(), image->base64.view());
    return InputContent(InputImage{.detail = ImageDetail::Auto,
                                   .file_id = std::nullopt,
                                   .image_url = xstd::SharedString(std::move(url))});
  }
  // Tells contents_from_api_content to skip the part; it is not an error.
  return std::nullopt;
}

// ---- debug forms ----------------------------------------------------------------

namespace {

// Indexed by the value of ToolChoice::Kind, so the names must follow the order of that enum. A
// kind added there needs a name here, or debug_form reads past the end.
constexpr std::array<std::string_view, 8> kToolChoiceNames = {
    "None", "Auto", "Required", "FileSearch", "WebSearchPreview", "ComputerUsePreview", "ImageGeneration", "Function"};

}  // namespace

void debug_form(std::string& out, std::type_identity<ToolChoice>, const ToolChoice& choice) {
  out += kToolChoiceNames[static_cast<std::size_t>(choice.kind)];
  if (choice.kind == ToolChoice::Kind::Function) out += fmt::format("({:?})", choice.name);
}

void debug_form(std::string& out, std::type_identity<InputListItem>, const InputListItem& item) {
  std::visit(xstd::Overloaded{
                 [&](const InputMessage& message) {
                   out += "Message(";
                   write_debug(out, message);
                   out += ")";
                 },
                 [&](const ItemReference& reference) { out += fmt::format("ItemRef {{ id: {:?} }}", reference.id); },
                 [&](const InputItem& input_item) {
                   out += "Item(";
                   write_debug(out, input_item);
                   out += ")";
                 },
             },
             static_cast<const std::variant<InputMessage, ItemReference, InputItem>&>(item));
}

void debug_form(std::string& out, std::type_identity<ImageGenerationCall>, const ImageGenerationCall& call) {
  // The result holds a whole image as text, far too long for a log line. It is shortened in a
  // copy, so the call itself keeps its full data.
  ImageGenerationCall shown = call;
  if (shown.result) shown.result = xstd::SharedString(xstd::truncate_text(shown.result->view(), 8));
  write_debug_record(out, shown);
}

}  // namespace ai::responses_api

// ---- JSON forms written by hand ---------------------------------------------------

namespace xstd::json {

using ai::responses_api::ToolChoice;

namespace {

// Pairs a kind with its JSON name. Which of the two tables below holds the pair also decides the
// shape: modes are bare strings, tools are objects with a "type".
struct ToolChoiceName {
  ToolChoice::Kind kind;
  std::string_view name;
};

// Each of the eight kinds stands in exactly one table, three here and five in kTools. A kind in
// neither would be written as an object without a "type", which read refuses.
constexpr ToolChoiceName kModes[] = {
    {ToolChoice::Kind::None, "none"}, {ToolChoice::Kind::Auto, "auto"}, {ToolChoice::Kind::Required, "required"}};
constexpr ToolChoiceName kTools[] = {
    {ToolChoice::Kind::FileSearch, "file_search"},
    {ToolChoice::Kind::WebSearchPreview, "web_search_preview"},
    {ToolChoice::Kind::ComputerUsePreview, "computer_use_preview"},
    {ToolChoice::Kind::ImageGeneration, "image_generation"},
    {ToolChoice::Kind::Function, "function"},
};

// "unknown variant `x`, expected one of `a`, `b`, `c`"
template <std::size_t N>
Error unknown_variant(Node node, std::string_view value, const ToolChoiceName (&names)[N]) {
  std::string expected;
  for (std::size_t i = 0; i < N; ++i) expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i].name);
  return node.error(fmt::format("unknown variant `{}`, expected one of {}", value, expected));
}

}  // namespace

// Accepts both shapes: "auto" as a string, or an object such as {"type": "function", "name": "f"}.
// out is assigned only on success, so after an error it holds what it held before.
Status Codec<ToolChoice>::read(Node node, ToolChoice& out) {
  if (node.is_string()) {
    for (const auto& mode : kModes) {
      if (node.string() == mode.name) {
        out = ToolChoice{mode.kind, {}};
        return {};
      }
    }
    // Only the modes are listed as expected, since a tool's name is not valid as a bare string.
    return std::unexpected(unknown_variant(node, node.string(), kModes));
  }
  if (!node.is_object()) return std::unexpected(node.invalid_type("string or struct"));

  // Every member is text, whatever its key; a later key replaces an earlier one.
  std::map<std::string_view, std::string_view> members;
  for (const Member member : node.members()) {
    if (!member.value().is_string()) return std::unexpected(member.value().invalid_type("a string"));
    members.insert_or_assign(member.name(), member.value().string());
  }
  // Looked up after all members are gathered, so "type" and "name" may come in either order.
  const auto type = members.find("type");
  if (type == members.end()) return std::unexpected(node.error_at_end("missing field `type`"));
  for (const auto& tool : kTools) {
    if (type->second != tool.name) continue;
    // Only a function needs a name. For the other tools a "name", like any further text member, is
    // accepted and ignored.
    if (tool.kind != ToolChoice::Kind::Function) {
      out = ToolChoice{tool.kind, {}};
      return {};
    }
    const auto name = members.find("name");
    if (name == members.end()) return std::unexpected(node.error_at_end("missing field `name`"));
    out = ToolChoice::function(std::string(name->second));
    return {};
  }
  return std::unexpected(unknown_variant(node, type->second, kTools));
}

// Modes return early as bare strings; what remains is a tool and becomes an object. A function is
// written as {"name": "f", "type": "function"}, which read takes back because it doesn't depend on
// the order of members.
void Codec<ToolChoice>::write(Writer& writer, const ToolChoice& choice) {
  for (const auto& mode : kModes) {
    if (choice.kind == mode.kind) {
      writer.string(mode.name);
      return;
    }
  }
  writer.begin_object();
  if (choice.kind == ToolChoice::Kind::Function) {
    writer.key("name");
    writer.string(choice.name);
  }
  for (const auto& tool : kTools) {
    if (choice.kind == tool.kind) {
      writer.key("type");
      writer.string(tool.name);
    }
  }
  writer.end_object();
}

// Messages and references get their "type" here, while an InputItem is handed to its own codec,
// which writes the complete value.
void Codec<ai::responses_api::InputListItem>::write(Writer& writer, const ai::responses_api::InputListItem& item) {
  using namespace ai::responses_api;
  std::visit(xstd::Overloaded{
                 [&](const InputMessage& message) {
                   writer.begin_object();
                   writer.key("type");
                   writer.string("message");
                   // Adds the message's fields to the object already open, so they stand beside
                   // "type" instead of in a nested object.
                   Codec<InputMessage>::write_fields(writer, message);
                   writer.end_object();
                 },
                 [&](const ItemReference& reference) {
                   writer.begin_object();
                   writer.key("type");
                   writer.string("item_reference");
                   writer.key("id");
                   writer.string(reference.id.view());
                   writer.end_object();
                 },
                 [&](const InputItem& input_item) { Codec<InputItem>::write(writer, input_item); },
             },
             static_cast<const std::variant<InputMessage, ItemReference, InputItem>&>(item));
}

}  // namespace xstd::json

fmt::format_context::iterator fmt::formatter<ai::responses_api::Request>::format(
    const ai::responses_api::Request& request, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "{}", ai::responses_api::debug_text(request));
}
