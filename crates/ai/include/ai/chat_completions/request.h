#pragma once

// The body of a chat-completions request, and its conversion from the
// provider-neutral request. LM Studio and PublicAI send it with the model id
// as text, xAI with its catalogue model (x_ai/request.h); Hugging Face and
// Vercel send the same record without a reasoning effort
// (hugging_face/request.h, vercel/request.h).
//
//   chat_completions::TextRequest request = chat_completions::request_from_api_request(std::move(neutral));
//   std::string body = xstd::json::to_string(request);
//
// Written as one JSON object, members in declaration order ("reasoning_effort"
// right after "messages"); an absent optional is left out, a float that is
// not finite is written as null. The records are written only, never read.
//
// What the conversion decides:
// - messages: the thread's system prompt first, as a system message, then the
//   history in order. Instructions belong ahead of the conversation, and many
//   local chat templates refuse a system message anywhere else.
// - content: a text stays a text; of a list, Text parts stay text and
//   Base64File parts become image inputs with a data URL of the image's own
//   media type; other parts are dropped (a list of none is written []).
// - temperature clamped into 0 to 1 and doubled, both penalties clamped into
//   -1 to 1 and doubled, top_p as it is, a negative output limit sent as 0.
// - the reasoning effort by its level; web search and top_k are not sent.
// - stream is true.
//
// The conversion consumes the neutral request: texts and image data move or
// are shared, never copied.
//
// "{:?}" writes the debug form the request log lines use; message texts and
// image URLs in it are cut to the debug length.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/catalogue_json.h"
#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::chat_completions {

// {"url": …, "detail": …}; the conversion never sets a detail.
struct ImageUrl {
  xstd::SharedString url;
  std::optional<xstd::SharedString> detail = {};
};

struct TextInput {
  xstd::SharedString text;
};
struct ImageUrlInput {
  ImageUrl image_url;
};

// One part of a list content, tagged by "type": "text" or "image_url".
struct Input : std::variant<TextInput, ImageUrlInput> {
  using variant::variant;
};

// A text (a JSON string) or a list of inputs (an array).
struct MessageContent : std::variant<xstd::SharedString, std::vector<Input>> {
  using variant::variant;
};

struct AssistantMessage {
  MessageContent content;
};
struct UserMessage {
  MessageContent content;
};
struct SystemMessage {
  MessageContent content;
};

// {"role": "assistant" | "user" | "system", "content": …}
struct Message : std::variant<AssistantMessage, UserMessage, SystemMessage> {
  using variant::variant;

  // A user message stays a user message; an assistant message drops its
  // provider message id.
  static Message from(api::Message message);
};

// "minimal" is never sent; the neutral levels map onto the other three.
enum class ReasoningEffort : std::uint8_t { Minimal, Low, Medium, High };

ReasoningEffort reasoning_effort_from(api::ReasoningEffort effort);

// The request, over the form of its model: a text, or a catalogue value
// written as its wire name.
template <typename Model>
struct GenericRequest {
  Model model = {};
  std::vector<Message> messages;
  std::optional<ReasoningEffort> reasoning_effort = {};
  bool stream = true;
  std::optional<std::int64_t> max_completion_tokens = {};
  std::optional<double> temperature = {};
  std::optional<double> presence_penalty = {};
  std::optional<double> frequency_penalty = {};
  std::optional<double> top_p = {};
};

// LM Studio's and PublicAI's form.
using TextRequest = GenericRequest<xstd::SharedString>;

// Never fails: any model id, the empty one too, is sent as it is.
TextRequest request_from_api_request(api::Request request);

// The same request over another model value (the catalogue forms).
template <typename To, typename From>
GenericRequest<To> with_model(GenericRequest<From> request, To model) {
  return GenericRequest<To>{
      .model = std::move(model),
      .messages = std::move(request.messages),
      .reasoning_effort = request.reasoning_effort,
      .stream = request.stream,
      .max_completion_tokens = request.max_completion_tokens,
      .temperature = request.temperature,
      .presence_penalty = request.presence_penalty,
      .frequency_penalty = request.frequency_penalty,
      .top_p = request.top_p,
  };
}

// Text stays text, a Base64File becomes an image input; other parts give none.
std::optional<Input> input_from_api_part(api::Part part);

// "data:<media type>;base64,<data>".
xstd::SharedString data_url(const api::Base64File& file);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<ImageUrl>) {
  using xstd::json::member;
  return xstd::json::record(member("url", &ImageUrl::url), member("detail", &ImageUrl::detail));
}
constexpr auto json_schema(std::type_identity<TextInput>) {
  return xstd::json::record(xstd::json::member("text", &TextInput::text));
}
constexpr auto json_schema(std::type_identity<ImageUrlInput>) {
  return xstd::json::record(xstd::json::member("image_url", &ImageUrlInput::image_url));
}
constexpr auto json_schema(std::type_identity<Input>) {
  using namespace xstd::json;
  return tagged("type", tag<TextInput>("text"), tag<ImageUrlInput>("image_url"));
}
constexpr auto json_schema(std::type_identity<MessageContent>) { return xstd::json::untagged(); }

constexpr auto json_schema(std::type_identity<AssistantMessage>) {
  return xstd::json::record(xstd::json::member("content", &AssistantMessage::content));
}
constexpr auto json_schema(std::type_identity<UserMessage>) {
  return xstd::json::record(xstd::json::member("content", &UserMessage::content));
}
constexpr auto json_schema(std::type_identity<SystemMessage>) {
  return xstd::json::record(xstd::json::member("content", &SystemMessage::content));
}
constexpr auto json_schema(std::type_identity<Message>) {
  using namespace xstd::json;
  return tagged("role", tag<AssistantMessage>("assistant"), tag<UserMessage>("user"), tag<SystemMessage>("system"));
}

constexpr auto json_schema(std::type_identity<ReasoningEffort>) {
  return xstd::json::enumeration<ReasoningEffort>({{ReasoningEffort::Minimal, "minimal"},
                                                   {ReasoningEffort::Low, "low"},
                                                   {ReasoningEffort::Medium, "medium"},
                                                   {ReasoningEffort::High, "high"}});
}

template <typename Model>
constexpr auto json_schema(std::type_identity<GenericRequest<Model>>) {
  using xstd::json::member;
  using R = GenericRequest<Model>;
  return xstd::json::record(member("model", &R::model), member("messages", &R::messages),
                            member("reasoning_effort", &R::reasoning_effort), member("stream", &R::stream),
                            member("max_completion_tokens", &R::max_completion_tokens),
                            member("temperature", &R::temperature), member("presence_penalty", &R::presence_penalty),
                            member("frequency_penalty", &R::frequency_penalty), member("top_p", &R::top_p));
}

namespace detail {
// The debug form of a request's members after "model".
std::string debug_members(const std::vector<Message>& messages, const std::optional<ReasoningEffort>& reasoning_effort,
                          bool stream, const std::optional<std::int64_t>& max_completion_tokens,
                          const std::optional<double>& temperature, const std::optional<double>& presence_penalty,
                          const std::optional<double>& frequency_penalty, const std::optional<double>& top_p);
}  // namespace detail

}  // namespace ai::chat_completions

template <>
struct fmt::formatter<ai::chat_completions::Message> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::chat_completions::Message& message, fmt::format_context& ctx) const;
};
// GenericRequest { model: …, messages: […], … }: the model as its debug form
// (the text quoted, a catalogue value by name).
template <typename Model>
struct fmt::formatter<ai::chat_completions::GenericRequest<Model>> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::chat_completions::GenericRequest<Model>& request,
                                       fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "GenericRequest {{ model: {:?}, {} }}", request.model,
                          ai::chat_completions::detail::debug_members(
                              request.messages, request.reasoning_effort, request.stream,
                              request.max_completion_tokens, request.temperature, request.presence_penalty,
                              request.frequency_penalty, request.top_p));
  }
};
