#pragma once

// OpenRouter's reply stream: one chunk per "data: " line, and the mapping of
// a chunk into a reply item.
//
//   return open_router::response_stream(std::move(reply.body));
//
// Reading skips keys the records do not list and lets a chunk leave out
// "created", "model", "choices" (an error alone) and a choice's "index"; it
// is strict about the rest: a missing "delta", a tool call without "index", a usage without
// one of its counts, a role other than the four, a negative or too wide count
// make the line unreadable, which becomes one error item. Lines that are no
// "data: " line (the ": OPENROUTER PROCESSING" comments) are skipped.
//
// Only the last choice's delta reaches the reply: its content, else its
// refusal, as a text item (an empty one too); a chunk without choices or
// without either gives nothing. A chunk that carries an "error" (the
// service's failure in mid-reply, its choice finished for "error") ends the
// reply with the error's message, as does a last choice finished for
// "length" with "The reply was cut short: length" or for "content_filter"
// with "The reply was stopped: content_filter". Roles,
// reasoning text, tool calls, other finish reasons and token counts are read
// and dropped.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "ai/provider/error_message.h"
#include "ai/provider/line_stream.h"
#include "ai/provider/response_stream.h"
#include "http_client/async_body.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::open_router {

// The records of the reply; the request's records of the same names are
// request.h's.
namespace reply {

enum class Role : std::uint8_t { User, Assistant, System, Tool };

// A piece of a streamed tool call.
struct Function {
  std::optional<xstd::SharedString> name;
  std::optional<xstd::SharedString> arguments;
};

struct ToolCall {
  std::uint64_t index = 0;
  std::optional<xstd::SharedString> id;
  std::optional<Function> function;
};

struct MessageDelta {
  std::optional<Role> role;
  std::optional<xstd::SharedString> content;
  std::optional<xstd::SharedString> refusal;
  std::optional<xstd::SharedString> reasoning;
  std::optional<std::vector<ToolCall>> tool_calls;
};

struct ChoiceDelta {
  std::uint32_t index = 0;
  MessageDelta delta;
  std::optional<xstd::SharedString> finish_reason;
};

struct Usage {
  std::uint64_t prompt_tokens = 0;
  std::uint64_t completion_tokens = 0;
  std::uint64_t total_tokens = 0;
};

struct ResponseStream {
  std::optional<xstd::SharedString> id;
  std::uint32_t created = 0;
  xstd::SharedString model;
  std::vector<ChoiceDelta> choices;
  std::optional<Usage> usage;
  // The failure that ended the reply; its code is not read.
  std::optional<provider::ErrorMessage> error;
};

constexpr auto json_schema(std::type_identity<Role>) {
  return xstd::json::enumeration<Role>(
      {{Role::User, "user"}, {Role::Assistant, "assistant"}, {Role::System, "system"}, {Role::Tool, "tool"}});
}
constexpr auto json_schema(std::type_identity<Function>) {
  using xstd::json::member;
  return xstd::json::record(member("name", &Function::name), member("arguments", &Function::arguments));
}
constexpr auto json_schema(std::type_identity<ToolCall>) {
  using xstd::json::member;
  return xstd::json::record(member("index", &ToolCall::index), member("id", &ToolCall::id),
                            member("function", &ToolCall::function));
}
constexpr auto json_schema(std::type_identity<MessageDelta>) {
  using xstd::json::member;
  return xstd::json::record(member("role", &MessageDelta::role), member("content", &MessageDelta::content),
                            member("refusal", &MessageDelta::refusal), member("reasoning", &MessageDelta::reasoning),
                            member("tool_calls", &MessageDelta::tool_calls));
}
constexpr auto json_schema(std::type_identity<ChoiceDelta>) {
  using xstd::json::member;
  return xstd::json::record(member("index", &ChoiceDelta::index).or_default(), member("delta", &ChoiceDelta::delta),
                            member("finish_reason", &ChoiceDelta::finish_reason));
}
constexpr auto json_schema(std::type_identity<Usage>) {
  using xstd::json::member;
  return xstd::json::record(member("prompt_tokens", &Usage::prompt_tokens),
                            member("completion_tokens", &Usage::completion_tokens),
                            member("total_tokens", &Usage::total_tokens));
}
constexpr auto json_schema(std::type_identity<ResponseStream>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &ResponseStream::id), member("created", &ResponseStream::created).or_default(),
                            member("model", &ResponseStream::model).or_default(),
                            member("choices", &ResponseStream::choices).or_default(),
                            member("usage", &ResponseStream::usage),
                            member("error", &ResponseStream::error));
}

}  // namespace reply

provider::Mapped api_response_from_response_stream(reply::ResponseStream chunk);

// The reply body as reply items: "data: " lines read as reply::ResponseStream
// and mapped by api_response_from_response_stream.
provider::ResponseStream response_stream(http_client::AsyncBody body);

}  // namespace ai::open_router
