#pragma once

// The body of an OpenRouter chat request, and its conversion from the
// provider-neutral request.
//
//   open_router::Request request = open_router::request_from_api_request(std::move(neutral));
//   request.stream = true;
//   std::string body = xstd::json::to_string(request);
//
// Written as one JSON object, members in declaration order. Left out when
// absent or empty: "max_tokens", "stop", "temperature", "tool_choice",
// "parallel_tool_calls", "tools", "reasoning" and an assistant's
// "tool_calls"; written as null when absent: an assistant's "content", a
// function's "description" and "parameters". "usage" is always written;
// "temperature" is a 32-bit float. The records are written only, never read.
//
// What the conversion decides:
// - messages: the thread's system prompt first, as a system message, then the
//   history in order; an assistant message carries no tool calls.
// - content: a text stays a text; of a list, Text parts stay text and
//   Base64File parts become image parts holding {"url": data URL of the
//   image's own media type}; other parts are dropped.
// - temperature: the thread's value as it is (not rescaled), none when it
//   has none, so that the model's own default applies; max_tokens: the output limit, a negative one sent as 0.
// - usage: {"include": false}. Tools, tool choice, reasoning, stop words,
//   penalties, top_p, top_k and web search are not sent.
// - stream is false; the sender sets it.
//
// "{:?}" writes the debug form of Request that the request log line uses;
// message texts and image URLs in it are cut to the debug length.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "ai/chat_completions/request.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::open_router {

struct TextPart {
  xstd::SharedString text;
};
struct ImagePart {
  chat_completions::ImageUrl image_url;
};

// One part of a list content, tagged by "type": "text" or "image_url".
struct Part : std::variant<TextPart, ImagePart> {
  using variant::variant;
};

// Plain (a JSON string) or Multipart (an array of parts).
struct Content : std::variant<xstd::SharedString, std::vector<Part>> {
  using variant::variant;
};

// The fixed "type" of tools and tool calls.
enum class FunctionType : std::uint8_t { Function };

struct Function {
  xstd::SharedString name;
  std::optional<xstd::SharedString> description = {};
  // The parameters' JSON schema, written as it is held.
  std::optional<xstd::json::Value> parameters = {};
};

// {"type": "function", "function": {…}}
struct Tool {
  FunctionType type = FunctionType::Function;
  Function function;
};

struct FunctionContent {
  xstd::SharedString name;
  // The arguments as JSON text.
  xstd::SharedString arguments;
};

struct ToolCall {
  xstd::SharedString id;
  FunctionType type = FunctionType::Function;
  FunctionContent function;
};

enum class ToolChoiceMode : std::uint8_t { Auto, Required, None };

// "auto", "required", "none", or the one tool to call.
struct ToolChoice : std::variant<ToolChoiceMode, Tool> {
  using variant::variant;
};

struct AssistantMessage {
  std::optional<Content> content = {};
  std::vector<ToolCall> tool_calls = {};
};
struct UserMessage {
  Content content;
};
struct SystemMessage {
  Content content;
};
struct ToolMessage {
  Content content;
  xstd::SharedString tool_call_id;
};

// Tagged by "role": "assistant", "user", "system" or "tool".
struct Message : std::variant<AssistantMessage, UserMessage, SystemMessage, ToolMessage> {
  using variant::variant;

  // A user message stays a user message; an assistant message drops its
  // provider message id and has no tool calls.
  static Message from(api::Message message);
};

// Each member written only when present: {} when none is.
struct Reasoning {
  std::optional<xstd::SharedString> effort = {};
  std::optional<std::uint32_t> max_tokens = {};
  std::optional<bool> exclude = {};
  std::optional<bool> enabled = {};
};

struct Usage {
  bool include = false;
};

struct Request {
  xstd::SharedString model = {};
  std::vector<Message> messages = {};
  bool stream = false;
  std::optional<std::uint64_t> max_tokens = {};
  std::vector<xstd::SharedString> stop = {};
  std::optional<float> temperature = {};
  std::optional<ToolChoice> tool_choice = {};
  std::optional<bool> parallel_tool_calls = {};
  std::vector<Tool> tools = {};
  std::optional<Reasoning> reasoning = {};
  Usage usage = {};
};

// Never fails: any model id is sent as it is.
Request request_from_api_request(api::Request request);

// Text stays text, a Base64File becomes an image part; other parts give none.
std::optional<Part> part_from_api_part(api::Part part);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<TextPart>) {
  return xstd::json::record(xstd::json::member("text", &TextPart::text));
}
constexpr auto json_schema(std::type_identity<ImagePart>) {
  return xstd::json::record(xstd::json::member("image_url", &ImagePart::image_url));
}
constexpr auto json_schema(std::type_identity<Part>) {
  using namespace xstd::json;
  return tagged("type", tag<TextPart>("text"), tag<ImagePart>("image_url"));
}
constexpr auto json_schema(std::type_identity<Content>) { return xstd::json::untagged(); }

constexpr auto json_schema(std::type_identity<FunctionType>) {
  return xstd::json::enumeration<FunctionType>({{FunctionType::Function, "function"}});
}
constexpr auto json_schema(std::type_identity<Function>) {
  using xstd::json::member;
  return xstd::json::record(member("name", &Function::name),
                            member("description", &Function::description).null_when_absent(),
                            member("parameters", &Function::parameters).null_when_absent());
}
constexpr auto json_schema(std::type_identity<Tool>) {
  using xstd::json::member;
  return xstd::json::record(member("type", &Tool::type), member("function", &Tool::function));
}
constexpr auto json_schema(std::type_identity<FunctionContent>) {
  using xstd::json::member;
  return xstd::json::record(member("name", &FunctionContent::name), member("arguments", &FunctionContent::arguments));
}
constexpr auto json_schema(std::type_identity<ToolCall>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &ToolCall::id), member("type", &ToolCall::type),
                            member("function", &ToolCall::function));
}
constexpr auto json_schema(std::type_identity<ToolChoiceMode>) {
  return xstd::json::enumeration<ToolChoiceMode>(
      {{ToolChoiceMode::Auto, "auto"}, {ToolChoiceMode::Required, "required"}, {ToolChoiceMode::None, "none"}});
}
constexpr auto json_schema(std::type_identity<ToolChoice>) { return xstd::json::untagged(); }

constexpr auto json_schema(std::type_identity<AssistantMessage>) {
  using xstd::json::member;
  return xstd::json::record(member("content", &AssistantMessage::content).null_when_absent(),
                            member("tool_calls", &AssistantMessage::tool_calls).omit_when_empty());
}
constexpr auto json_schema(std::type_identity<UserMessage>) {
  return xstd::json::record(xstd::json::member("content", &UserMessage::content));
}
constexpr auto json_schema(std::type_identity<SystemMessage>) {
  return xstd::json::record(xstd::json::member("content", &SystemMessage::content));
}
constexpr auto json_schema(std::type_identity<ToolMessage>) {
  using xstd::json::member;
  return xstd::json::record(member("content", &ToolMessage::content),
                            member("tool_call_id", &ToolMessage::tool_call_id));
}
constexpr auto json_schema(std::type_identity<Message>) {
  using namespace xstd::json;
  return tagged("role", tag<AssistantMessage>("assistant"), tag<UserMessage>("user"), tag<SystemMessage>("system"),
                tag<ToolMessage>("tool"));
}

constexpr auto json_schema(std::type_identity<Reasoning>) {
  using xstd::json::member;
  return xstd::json::record(member("effort", &Reasoning::effort), member("max_tokens", &Reasoning::max_tokens),
                            member("exclude", &Reasoning::exclude), member("enabled", &Reasoning::enabled));
}
constexpr auto json_schema(std::type_identity<Usage>) {
  return xstd::json::record(xstd::json::member("include", &Usage::include));
}

constexpr auto json_schema(std::type_identity<Request>) {
  using xstd::json::member;
  return xstd::json::record(member("model", &Request::model), member("messages", &Request::messages),
                            member("stream", &Request::stream), member("max_tokens", &Request::max_tokens),
                            member("stop", &Request::stop).omit_when_empty(),
                            member("temperature", &Request::temperature), member("tool_choice", &Request::tool_choice),
                            member("parallel_tool_calls", &Request::parallel_tool_calls),
                            member("tools", &Request::tools).omit_when_empty(),
                            member("reasoning", &Request::reasoning), member("usage", &Request::usage));
}

}  // namespace ai::open_router

template <>
struct fmt::formatter<ai::open_router::Content> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::open_router::Content& content, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::open_router::Request> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::open_router::Request& request, fmt::format_context& ctx) const;
};
