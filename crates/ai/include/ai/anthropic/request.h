#pragma once

// The body of an Anthropic Messages request, and its conversion from the
// provider-neutral request.
//
//   auto request = anthropic::Request::from(std::move(neutral));
//   request.stream = true;
//   std::string body = xstd::json::to_string(request);
//
// Every record is written as one JSON object, keys in declaration order; an
// absent optional is left out (the budget of Thinking is written as null), a
// float that is not finite as null. The records are written only, never read.
//
// What Request::from decides:
// - thinking: the reasoning effort's budget (low 2000, medium 5000, high 8000
//   tokens); no effort, no thinking.
// - max_tokens: the smaller of the thread's limit and the model's largest
//   output (max_output_tokens), raised above the thinking budget when thinking
//   is on, even past the model's limit.
// - sampling: temperature and top_p clamped into 0 to 1, a negative top_k
//   sent as 0. With thinking on the service refuses temperature and top_k and
//   any top_p below 0.95, so those two are left out and top_p is raised.
// - messages: in order, each part converted by part_from_api_part; a message
//   left empty (an empty text, no parts) is not sent.
// - system: the thread's system prompt as it is, the empty one too.
// - stream is false; the sender sets it.
//
// The conversion consumes the neutral request: texts and image data move or
// are shared, never copied.
//
// "{:?}" writes the debug form of Request that the request log line uses;
// texts in it are cut to the debug length.

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::anthropic {

// {"type":"ephemeral"}: the prompt-cache marker of a part.
struct CacheControl {
  enum class Type : std::uint8_t { Ephemeral };
  Type type = Type::Ephemeral;
};

// Where an image's bytes come from: "base64" with the media type and the text.
struct ImageSource {
  xstd::SharedString source_type;
  xstd::SharedString media_type;
  xstd::SharedString data;
};

// The parts of a multipart tool result.
namespace tool_result_part {
struct Text {
  xstd::SharedString text;
};
struct Image {
  ImageSource source;
};
}  // namespace tool_result_part

struct ToolResultPart : std::variant<tool_result_part::Text, tool_result_part::Image> {
  using variant::variant;
};

// Plain (a JSON string) or Multipart (an array of ToolResultPart).
struct ToolResultContent : std::variant<xstd::SharedString, std::vector<ToolResultPart>> {
  using variant::variant;
};

// The kinds of message part. The conversion builds Text and Image only.
namespace part {
struct Text {
  xstd::SharedString text;
  std::optional<CacheControl> cache_control = {};
};
struct Thinking {
  xstd::SharedString thinking;
  xstd::SharedString signature;
  std::optional<CacheControl> cache_control = {};
};
struct RedactedThinking {
  xstd::SharedString data;
};
struct Image {
  ImageSource source;
  std::optional<CacheControl> cache_control = {};
};
struct ToolUse {
  xstd::SharedString id;
  xstd::SharedString name;
  // Written as it is held.
  xstd::json::Value input;
  std::optional<CacheControl> cache_control = {};
};
struct ToolResult {
  xstd::SharedString tool_use_id;
  bool is_error = false;
  ToolResultContent content;
  std::optional<CacheControl> cache_control = {};
};
}  // namespace part

struct Part : std::variant<part::Text, part::Thinking, part::RedactedThinking, part::Image, part::ToolUse,
                           part::ToolResult> {
  using variant::variant;
};

// A text (a JSON string) or a list of parts (an array).
struct Content : std::variant<xstd::SharedString, std::vector<Part>> {
  using variant::variant;

  // An empty text, or no parts.
  bool empty() const;
};

struct UserMessage {
  Content content;
};
struct AssistantMessage {
  Content content;
};

// {"role": "user" | "assistant", "content": …}
struct Message : std::variant<AssistantMessage, UserMessage> {
  using variant::variant;

  // A user message stays a user message; an assistant message drops its
  // provider message id.
  static Message from(api::Message message);

  const Content& content() const;
};

// {"type":"enabled","budget_tokens":N}
struct Thinking {
  enum class Type : std::uint8_t { Enabled };
  Type type = Type::Enabled;
  std::optional<std::uint32_t> budget_tokens = {};
};

struct Request {
  xstd::SharedString model;
  std::vector<Message> messages;
  std::int64_t max_tokens = 0;
  bool stream = false;
  std::optional<Thinking> thinking = {};
  std::optional<xstd::SharedString> system = {};
  std::optional<double> temperature = {};
  std::optional<double> top_p = {};
  std::optional<std::int64_t> top_k = {};

  static Request from(api::Request request);
};

// The largest max_tokens the conversion uses for `model_id` (matched exactly
// against the catalogue); 4096 for any other id.
std::int64_t max_output_tokens(std::string_view model_id);

// The thinking budget of a reasoning effort.
std::uint32_t thinking_budget(api::ReasoningEffort effort);

// A Text part stays text, a Base64File becomes an image of its own media
// type; the other kinds have no form here and give none.
std::optional<Part> part_from_api_part(api::Part part);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<CacheControl::Type>) {
  return xstd::json::enumeration<CacheControl::Type>({{CacheControl::Type::Ephemeral, "ephemeral"}});
}
constexpr auto json_schema(std::type_identity<CacheControl>) {
  return xstd::json::record(xstd::json::member("type", &CacheControl::type));
}

constexpr auto json_schema(std::type_identity<ImageSource>) {
  using xstd::json::member;
  return xstd::json::record(member("type", &ImageSource::source_type), member("media_type", &ImageSource::media_type),
                            member("data", &ImageSource::data));
}

namespace tool_result_part {
constexpr auto json_schema(std::type_identity<Text>) { return xstd::json::record(xstd::json::member("text", &Text::text)); }
constexpr auto json_schema(std::type_identity<Image>) {
  return xstd::json::record(xstd::json::member("source", &Image::source));
}
}  // namespace tool_result_part

constexpr auto json_schema(std::type_identity<ToolResultPart>) {
  using namespace xstd::json;
  return tagged("type", tag<tool_result_part::Text>("text"), tag<tool_result_part::Image>("image"));
}
constexpr auto json_schema(std::type_identity<ToolResultContent>) { return xstd::json::untagged(); }

namespace part {
constexpr auto json_schema(std::type_identity<Text>) {
  using xstd::json::member;
  return xstd::json::record(member("text", &Text::text), member("cache_control", &Text::cache_control));
}
constexpr auto json_schema(std::type_identity<Thinking>) {
  using xstd::json::member;
  return xstd::json::record(member("thinking", &Thinking::thinking), member("signature", &Thinking::signature),
                            member("cache_control", &Thinking::cache_control));
}
constexpr auto json_schema(std::type_identity<RedactedThinking>) {
  return xstd::json::record(xstd::json::member("data", &RedactedThinking::data));
}
constexpr auto json_schema(std::type_identity<Image>) {
  using xstd::json::member;
  return xstd::json::record(member("source", &Image::source), member("cache_control", &Image::cache_control));
}
constexpr auto json_schema(std::type_identity<ToolUse>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &ToolUse::id), member("name", &ToolUse::name),
                            member("input", &ToolUse::input), member("cache_control", &ToolUse::cache_control));
}
constexpr auto json_schema(std::type_identity<ToolResult>) {
  using xstd::json::member;
  return xstd::json::record(member("tool_use_id", &ToolResult::tool_use_id), member("is_error", &ToolResult::is_error),
                            member("content", &ToolResult::content),
                            member("cache_control", &ToolResult::cache_control));
}
}  // namespace part

constexpr auto json_schema(std::type_identity<Part>) {
  using namespace xstd::json;
  return tagged("type", tag<part::Text>("text"), tag<part::Thinking>("thinking"),
                tag<part::RedactedThinking>("redacted_thinking"), tag<part::Image>("image"),
                tag<part::ToolUse>("tool_use"), tag<part::ToolResult>("tool_result"));
}
constexpr auto json_schema(std::type_identity<Content>) { return xstd::json::untagged(); }

constexpr auto json_schema(std::type_identity<UserMessage>) {
  return xstd::json::record(xstd::json::member("content", &UserMessage::content));
}
constexpr auto json_schema(std::type_identity<AssistantMessage>) {
  return xstd::json::record(xstd::json::member("content", &AssistantMessage::content));
}
constexpr auto json_schema(std::type_identity<Message>) {
  using namespace xstd::json;
  return tagged("role", tag<AssistantMessage>("assistant"), tag<UserMessage>("user"));
}

constexpr auto json_schema(std::type_identity<Thinking::Type>) {
  return xstd::json::enumeration<Thinking::Type>({{Thinking::Type::Enabled, "enabled"}});
}
constexpr auto json_schema(std::type_identity<Thinking>) {
  using xstd::json::member;
  return xstd::json::record(member("type", &Thinking::type),
                            member("budget_tokens", &Thinking::budget_tokens).null_when_absent());
}

constexpr auto json_schema(std::type_identity<Request>) {
  using xstd::json::member;
  return xstd::json::record(member("model", &Request::model), member("messages", &Request::messages),
                            member("max_tokens", &Request::max_tokens), member("stream", &Request::stream),
                            member("thinking", &Request::thinking), member("system", &Request::system),
                            member("temperature", &Request::temperature), member("top_p", &Request::top_p),
                            member("top_k", &Request::top_k));
}

}  // namespace ai::anthropic

template <>
struct fmt::formatter<ai::anthropic::Part> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::anthropic::Part& part, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::anthropic::Content> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::anthropic::Content& content, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::anthropic::Message> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::anthropic::Message& message, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::anthropic::Request> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::anthropic::Request& request, fmt::format_context& ctx) const;
};
