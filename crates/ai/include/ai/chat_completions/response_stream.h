#pragma once

// The reply stream of the chat-completions providers (xAI, LM Studio,
// PublicAI, Hugging Face, Vercel): one chunk per "data: " line, and the
// mapping of a chunk into a reply item.
//
//   return chat_completions::response_stream(std::move(reply.body));
//
// A line reads as a Chunk, else as an ErrorChunk (a ResponseStream without a
// tag). Reading skips keys the records do not list and lets a chunk leave out
// "created", "model" and a choice's "index" (some services abbreviate their
// chunks so); it is strict about the rest: a missing "choices" or "delta", a
// role other than the three, a negative or too wide count make the line
// unreadable, which becomes one error item.
//
// Only the last choice's delta reaches the reply: its content, else its
// refusal (the model's answer too), as a text item (an empty one too); a
// chunk without choices or without either gives nothing. A last choice that
// finished for "length" ends the reply with "The reply was cut short:
// length", one that finished for "content_filter" with "The reply was
// stopped: content_filter". An error chunk ends the reply with the service's message.
// Roles, indexes, other finish reasons and token counts are read and dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ai/provider/error_message.h"
#include "ai/provider/line_stream.h"
#include "ai/provider/response_stream.h"
#include "http_client/async_body.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::chat_completions {

enum class Role : std::uint8_t { User, Assistant, System };

struct Usage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
};

struct Delta {
  std::optional<Role> role;
  std::optional<xstd::SharedString> content;
  std::optional<xstd::SharedString> refusal;
};

struct ChoiceDelta {
  std::uint32_t index = 0;
  Delta delta;
  std::optional<xstd::SharedString> finish_reason;
};

struct Chunk {
  std::uint64_t created = 0;
  xstd::SharedString model;
  std::vector<ChoiceDelta> choices;
  std::optional<Usage> usage;
};

// {"error": {"message": …}} or {"error": "…"}: a failure the service reports
// inside the stream.
struct ErrorChunk {
  provider::ErrorMessage error;
};

struct ResponseStream : std::variant<Chunk, ErrorChunk> {
  using variant::variant;
};

provider::Mapped api_response_from_response_stream(ResponseStream chunk);

// The reply body as reply items: "data: " lines read as ResponseStream and
// mapped by api_response_from_response_stream.
provider::ResponseStream response_stream(http_client::AsyncBody body);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<Role>) {
  return xstd::json::enumeration<Role>({{Role::User, "user"}, {Role::Assistant, "assistant"}, {Role::System, "system"}});
}
constexpr auto json_schema(std::type_identity<Usage>) {
  using xstd::json::member;
  return xstd::json::record(member("prompt_tokens", &Usage::prompt_tokens),
                            member("completion_tokens", &Usage::completion_tokens),
                            member("total_tokens", &Usage::total_tokens));
}
constexpr auto json_schema(std::type_identity<Delta>) {
  using xstd::json::member;
  return xstd::json::record(member("role", &Delta::role), member("content", &Delta::content),
                            member("refusal", &Delta::refusal));
}
constexpr auto json_schema(std::type_identity<ChoiceDelta>) {
  using xstd::json::member;
  return xstd::json::record(member("index", &ChoiceDelta::index).or_default(), member("delta", &ChoiceDelta::delta),
                            member("finish_reason", &ChoiceDelta::finish_reason));
}
constexpr auto json_schema(std::type_identity<Chunk>) {
  using xstd::json::member;
  return xstd::json::record(member("created", &Chunk::created).or_default(), member("model", &Chunk::model).or_default(),
                            member("choices", &Chunk::choices), member("usage", &Chunk::usage));
}
constexpr auto json_schema(std::type_identity<ErrorChunk>) {
  return xstd::json::record(xstd::json::member("error", &ErrorChunk::error));
}
constexpr auto json_schema(std::type_identity<ResponseStream>) { return xstd::json::untagged(); }

}  // namespace ai::chat_completions
