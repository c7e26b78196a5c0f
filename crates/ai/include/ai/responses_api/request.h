#pragma once

// The body of an OpenAI Responses request, and its builder.
//
//   auto request = XTRY(responses_api::request_from_api_request(std::move(api_request)));
//   std::string body = xstd::json::to_string(request);
//
// The conversation reaches the service through its stored replies, not by
// sending the history again: the builder sends only the newest message and
// names the newest recorded reply id as "previous_response_id". So after a
// switch of model or a reply that lost its id, the model sees only the newest
// message.
//
// Writing: the 19 members in declaration order, compact, absent members left
// out; a few absent members are written as null where the service expects
// them (Reasoning's two, an input message's "status", a JSON-schema format's
// "strict"). Reasoning, ReasoningEffort, Summary, ServiceTier, Truncation,
// TextConfig, TextFormat and ToolChoice are also read, from the reply record.
//
// "{:?}" writes a Request's debug form for the request log line: every member
// by name, texts (data URLs included) in full.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/catalogue_json.h"
#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "ai/api/role_json.h"
#include "ai/open_ai/models.h"
#include "ai/provider/unknown_type.h"
#include "ai/responses_api/items.h"
#include "ai/responses_api/tool.h"
#include "xstd/error.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::responses_api {

// ---- settings shared with the reply record --------------------------------------

// The service's own scale, unrelated to api::ReasoningEffort.
enum class ReasoningEffort : std::uint8_t { None, Low, High, Medium, Minimal };

constexpr auto json_schema(std::type_identity<ReasoningEffort>) {
  using E = ReasoningEffort;
  return xstd::json::enumeration<E>(
      {{E::None, "none"}, {E::Low, "low"}, {E::High, "high"}, {E::Medium, "medium"}, {E::Minimal, "minimal"}});
}

enum class Summary : std::uint8_t { Concise, Detailed, Auto };

constexpr auto json_schema(std::type_identity<Summary>) {
  return xstd::json::enumeration<Summary>(
      {{Summary::Concise, "concise"}, {Summary::Detailed, "detailed"}, {Summary::Auto, "auto"}});
}

// The reasoning settings; both members are written, an absent one as null.
struct Reasoning {
  std::optional<ReasoningEffort> effort = {};
  std::optional<Summary> summary = {};
};

constexpr auto json_schema(std::type_identity<Reasoning>) {
  using namespace xstd::json;
  return record(member("effort", &Reasoning::effort).null_when_absent(),
                member("summary", &Reasoning::summary).null_when_absent());
}

enum class ServiceTier : std::uint8_t { Auto, Flex, Default, Scale, Priority };

constexpr auto json_schema(std::type_identity<ServiceTier>) {
  using T = ServiceTier;
  return xstd::json::enumeration<T>(
      {{T::Auto, "auto"}, {T::Flex, "flex"}, {T::Default, "default"}, {T::Scale, "scale"}, {T::Priority, "priority"}});
}

enum class Truncation : std::uint8_t { Auto, Disabled };

constexpr auto json_schema(std::type_identity<Truncation>) {
  return xstd::json::enumeration<Truncation>({{Truncation::Auto, "auto"}, {Truncation::Disabled, "disabled"}});
}

struct TextFormatText {};
struct TextFormatJsonObject {};

struct JsonSchema {
  xstd::json::Value schema = {};
  std::string description = {};
  std::string name = {};
  // Written as null when absent.
  std::optional<bool> strict = {};
};

constexpr auto json_schema(std::type_identity<JsonSchema>) {
  using namespace xstd::json;
  return record(member("schema", &JsonSchema::schema), member("description", &JsonSchema::description),
                member("name", &JsonSchema::name), member("strict", &JsonSchema::strict).null_when_absent());
}

class TextFormat : public std::variant<TextFormatText, JsonSchema, TextFormatJsonObject, provider::UnknownType> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<TextFormat>) {
  using namespace xstd::json;
  return tagged("type", tag<TextFormatText>("text"), tag<JsonSchema>("json_schema"),
                tag<TextFormatJsonObject>("json_object"))
      .otherwise<provider::UnknownType>();
}

// A reply may leave "format" out: plain text.
struct TextConfig {
  TextFormat format = {};
};

constexpr auto json_schema(std::type_identity<TextConfig>) {
  using namespace xstd::json;
  return record(member("format", &TextConfig::format).or_default());
}

// How the model may use the offered tools: a mode written as a string, or a
// tool written as an object. A function choice is {"name":…,"type":"function"}:
// "name" first, unlike the tagged unions.
//
// Reading an object takes every member as text first (a member of another
// kind fails, whatever its key; a repeated key keeps its later value), then
// looks at "type" and, for a function, "name".
struct ToolChoice {
  enum class Kind : std::uint8_t {
    None,
    Auto,
    Required,
    FileSearch,
    WebSearchPreview,
    ComputerUsePreview,
    ImageGeneration,
    Function,
  };

  Kind kind = Kind::Auto;
  // The function's name, for Kind::Function only.
  std::string name = {};

  static ToolChoice function(std::string name) { return {Kind::Function, std::move(name)}; }

  friend bool operator==(const ToolChoice&, const ToolChoice&) = default;
};

// ---- request content ------------------------------------------------------------

enum class ImageDetail : std::uint8_t { Auto, Low, High, Medium };

constexpr auto json_schema(std::type_identity<ImageDetail>) {
  using D = ImageDetail;
  return xstd::json::enumeration<D>({{D::Auto, "auto"}, {D::Low, "low"}, {D::High, "high"}, {D::Medium, "medium"}});
}

struct InputText {
  xstd::SharedString text = {};
};

constexpr auto json_schema(std::type_identity<InputText>) {
  using namespace xstd::json;
  return record(member("text", &InputText::text));
}

struct InputImage {
  ImageDetail detail = ImageDetail::Auto;
  std::optional<xstd::SharedString> file_id = {};
  // A URL, or a data URL carrying the image.
  std::optional<xstd::SharedString> image_url = {};
};

constexpr auto json_schema(std::type_identity<InputImage>) {
  using namespace xstd::json;
  return record(member("detail", &InputImage::detail), member("file_id", &InputImage::file_id),
                member("image_url", &InputImage::image_url));
}

struct InputFile {
  std::optional<xstd::SharedString> file_data = {};
  std::optional<xstd::SharedString> file_id = {};
  std::optional<xstd::SharedString> filename = {};
};

constexpr auto json_schema(std::type_identity<InputFile>) {
  using namespace xstd::json;
  return record(member("file_data", &InputFile::file_data), member("file_id", &InputFile::file_id),
                member("filename", &InputFile::filename));
}

// A content part of an input message (a reply's parts are OutputContent).
class InputContent : public std::variant<InputText, InputImage, InputFile> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<InputContent>) {
  using namespace xstd::json;
  return tagged("type", tag<InputText>("input_text"), tag<InputImage>("input_image"), tag<InputFile>("input_file"));
}

// ---- input ----------------------------------------------------------------------

struct InputMessage {
  api::Role role = api::Role::User;
  std::vector<InputContent> content = {};
  // Written as null when absent.
  std::optional<MessageStatus> status = {};
};

constexpr auto json_schema(std::type_identity<InputMessage>) {
  using namespace xstd::json;
  return record(member("role", &InputMessage::role), member("content", &InputMessage::content),
                member("status", &InputMessage::status).null_when_absent());
}

// An earlier item sent back as input, under its output tag. Only written:
// InputMessage and OutputMessage share the tag "message".
class InputItem : public std::variant<InputMessage, OutputMessage, FileSearchCall, ImageGenerationCall, ComputerCall,
                                      ComputerCallOutput, WebSearchCall, FunctionCall, FunctionCallOutput,
                                      ReasoningItem> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<InputItem>) {
  using namespace xstd::json;
  return tagged("type", tag<InputMessage>("message"), tag<OutputMessage>("message"),
                tag<FileSearchCall>("file_search_call"), tag<ImageGenerationCall>("image_generation_call"),
                tag<ComputerCall>("computer_call"), tag<ComputerCallOutput>("computer_call_output"),
                tag<WebSearchCall>("web_search_call"), tag<FunctionCall>("function_call"),
                tag<FunctionCallOutput>("function_call_output"), tag<ReasoningItem>("reasoning"));
}

// A reference to an item the service keeps: {"type":"item_reference","id":…}.
struct ItemReference {
  xstd::SharedString id = {};
};

// One element of the input list, written as one object with "type" first: a
// message, an item reference, or an item as the item writes itself. Only
// written.
class InputListItem : public std::variant<InputMessage, ItemReference, InputItem> {
 public:
  using variant::variant;
};

// A text, or a list of items.
class Input : public std::variant<xstd::SharedString, std::vector<InputListItem>> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Input>) { return xstd::json::untagged(); }

// ---- the request ----------------------------------------------------------------

enum class Include : std::uint8_t { FileSearchCallResults, MessageInputImageImageUrl, ComputerCallOutputOutputImageUrl };

constexpr auto json_schema(std::type_identity<Include>) {
  using I = Include;
  return xstd::json::enumeration<I>({{I::FileSearchCallResults, "file_search_call.results"},
                                     {I::MessageInputImageImageUrl, "message.input_image.image_url"},
                                     {I::ComputerCallOutputOutputImageUrl, "computer_call_output.output.image_url"}});
}

struct Request {
  open_ai::LanguageModel model = open_ai::LanguageModel::FourOmni;
  Input input = xstd::SharedString();
  std::optional<std::vector<Include>> include = {};
  std::optional<xstd::SharedString> instructions = {};
  std::optional<std::int64_t> max_output_tokens = {};
  std::optional<std::map<std::string, xstd::SharedString>> metadata = {};
  std::optional<bool> parallel_tool_calls = {};
  // The service's id of the reply this request follows.
  std::optional<xstd::SharedString> previous_response_id = {};
  std::optional<Reasoning> reasoning = {};
  std::optional<ServiceTier> service_tier = {};
  std::optional<bool> store = {};
  std::optional<bool> stream = {};
  // 0 to 2; not finite is written as null.
  std::optional<double> temperature = {};
  std::optional<TextConfig> text = {};
  std::optional<ToolChoice> tool_choice = {};
  // An empty list is written as [].
  std::optional<std::vector<Tool>> tools = {};
  std::optional<double> top_p = {};
  std::optional<Truncation> truncation = {};
  std::optional<xstd::SharedString> user = {};
};

constexpr auto json_schema(std::type_identity<Request>) {
  using namespace xstd::json;
  return record(member("model", &Request::model), member("input", &Request::input),
                member("include", &Request::include), member("instructions", &Request::instructions),
                member("max_output_tokens", &Request::max_output_tokens), member("metadata", &Request::metadata),
                member("parallel_tool_calls", &Request::parallel_tool_calls),
                member("previous_response_id", &Request::previous_response_id),
                member("reasoning", &Request::reasoning), member("service_tier", &Request::service_tier),
                member("store", &Request::store), member("stream", &Request::stream),
                member("temperature", &Request::temperature), member("text", &Request::text),
                member("tool_choice", &Request::tool_choice), member("tools", &Request::tools),
                member("top_p", &Request::top_p), member("truncation", &Request::truncation),
                member("user", &Request::user));
}

// ---- the builder ----------------------------------------------------------------

// The request for a chat with an OpenAI language model:
// - "model": the model whose id is exactly `model_id`, else the error "model id
//   should be valid";
// - "previous_response_id": the newest assistant message's recorded id,
//   walking back from the newest message; the walk stops at the first message
//   with an id, and an empty id gives none;
// - "input": the newest message alone (none for an empty history);
// - "tools": the image generation tool for the models that draw, then the web
//   search tool when web search is on; always present, maybe [];
// - "instructions": the system prompt;
// - "temperature" (clamped to 0..1, then doubled) and "top_p": only for models
//   that do not reason, which refuse both;
// - "max_output_tokens": the output limit, at least 0;
// - "reasoning": the thread's reasoning effort ("low", "medium", "high"), only
//   for models that reason, and only when the thread has one;
// - "stream": true.
// The penalties and top-k are not sent.
xstd::Result<Request> request_from_api_request(api::Request request);

InputMessage input_message_from(api::Message message);

// A text gives one input_text part; a part list the parts that convert.
std::vector<InputContent> contents_from_api_content(api::Content content);

// Text → input_text; Base64File → input_image with a data URL of its own
// media type and detail "auto"; any other part → none.
std::optional<InputContent> contents_from_api_part(api::Part part);

}  // namespace ai::responses_api

template <>
struct xstd::json::Codec<ai::responses_api::ToolChoice> {
  static Status read(Node node, ai::responses_api::ToolChoice& out);
  static void write(Writer& writer, const ai::responses_api::ToolChoice& choice);
};

template <>
struct xstd::json::Codec<ai::responses_api::InputListItem> {
  static void write(Writer& writer, const ai::responses_api::InputListItem& item);
};

template <>
struct fmt::formatter<ai::responses_api::Request> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::responses_api::Request& request, fmt::format_context& ctx) const;
};
