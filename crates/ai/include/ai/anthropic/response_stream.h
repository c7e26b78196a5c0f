#pragma once

// Anthropic's reply stream: the events of a streamed Messages request, and
// their mapping into reply items.
//
//   return anthropic::response_stream(std::move(reply.body));
//
// Each "data: " line is one ResponseStream event, tagged by "type". Reading
// skips keys the records do not list, and events, blocks and deltas of a type
// they do not know (a "compaction" block and its deltas, …), which read as
// provider::UnknownType; it is strict about the rest (a missing key or a
// negative index makes the line unreadable, which becomes one error item).
//
// Only text reaches the reply: the joined text of a "message_start" whose
// message already holds some, the text of a text block as it starts (even
// ""), and every text delta. An "error" event ends the reply with the
// service's message. A "message_delta" ends it for its stop reason:
//   "max_tokens", "pause_turn"   "The reply was cut short: max_tokens"
//   "refusal"                    "The reply was stopped: refusal", with the
//                                explanation of "stop_details" in brackets
//                                when there is one; a refusal that came
//                                without a word of text has the explanation
//                                as its text, so the stored reply says why.
// Thinking, signatures, tool use, other stop reasons and token counts are
// read and dropped; no item carries a message id or a block index.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ai/provider/line_stream.h"
#include "ai/provider/response_stream.h"
#include "ai/provider/unknown_type.h"
#include "http_client/async_body.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::anthropic {

// The records of the reply; the request's records of the same names are
// request.h's.
namespace reply {

// The blocks of a message's content and of "content_block_start".
namespace block {
struct Text {
  xstd::SharedString text;
};
struct Thinking {
  xstd::SharedString thinking;
};
struct RedactedThinking {
  xstd::SharedString data;
};
struct ToolUse {
  std::string id;
  std::string name;
  xstd::json::Value input;
};
}  // namespace block

// One block of the opening message's content.
struct Content : std::variant<block::Text, block::Thinking, block::RedactedThinking, block::ToolUse,
                              provider::UnknownType> {
  using variant::variant;
};

// The block a "content_block_start" opens.
struct ContentBlock : std::variant<block::Text, block::Thinking, block::RedactedThinking, block::ToolUse,
                                   provider::UnknownType> {
  using variant::variant;
};

// The increments of "content_block_delta".
namespace delta {
struct TextDelta {
  xstd::SharedString text;
};
struct ThinkingDelta {
  std::string thinking;
};
struct SignatureDelta {
  std::string signature;
};
struct InputJsonDelta {
  std::string partial_json;
};
}  // namespace delta

struct ContentDelta : std::variant<delta::TextDelta, delta::ThinkingDelta, delta::SignatureDelta,
                                   delta::InputJsonDelta, provider::UnknownType> {
  using variant::variant;
};

struct Usage {
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<std::uint64_t> cache_creation_input_tokens;
  std::optional<std::uint64_t> cache_read_input_tokens;
};

// The message "message_start" opens the reply with.
struct Message {
  std::string id;
  std::string type;
  std::string role;
  std::string model;
  std::vector<Content> content;
  std::optional<Usage> usage;
};

// Why the service stopped, beside a stop reason of "refusal".
struct StopDetails {
  std::optional<std::string> type;
  std::optional<std::string> category;
  std::optional<std::string> explanation;
};

// The closing changes of "message_delta".
struct MessageDelta {
  std::optional<std::string> stop_reason;
  std::optional<std::string> stop_sequence;
  std::optional<StopDetails> stop_details;
};

struct Error {
  std::string type;
  xstd::SharedString message;
};

// The "error" event's keys. The service leaves "request_id" out of some
// errors (an overload), so it is optional: the user still gets the message.
struct ResponseError {
  Error error;
  std::optional<std::string> request_id;
};

// The events, by "type".
namespace event {
struct MessageStart {
  Message message;
};
struct ContentBlockStart {
  std::uint64_t index = 0;
  ContentBlock content_block;
};
struct ContentBlockDelta {
  std::uint64_t index = 0;
  ContentDelta delta;
};
struct ContentBlockStop {
  std::uint64_t index = 0;
};
struct MessageDelta {
  reply::MessageDelta delta;
  Usage usage;
};
struct MessageStop {};
struct Ping {};
}  // namespace event

struct ResponseStream
    : std::variant<event::MessageStart, event::ContentBlockStart, event::ContentBlockDelta, event::ContentBlockStop,
                   event::MessageDelta, event::MessageStop, event::Ping, ResponseError, provider::UnknownType> {
  using variant::variant;
};

// ---- JSON forms ---------------------------------------------------------------

namespace block {
constexpr auto json_schema(std::type_identity<Text>) { return xstd::json::record(xstd::json::member("text", &Text::text)); }
constexpr auto json_schema(std::type_identity<Thinking>) {
  return xstd::json::record(xstd::json::member("thinking", &Thinking::thinking));
}
constexpr auto json_schema(std::type_identity<RedactedThinking>) {
  return xstd::json::record(xstd::json::member("data", &RedactedThinking::data));
}
constexpr auto json_schema(std::type_identity<ToolUse>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &ToolUse::id), member("name", &ToolUse::name),
                            member("input", &ToolUse::input));
}
}  // namespace block

namespace detail {
constexpr auto block_tags() {
  using namespace xstd::json;
  return tagged("type", tag<block::Text>("text"), tag<block::Thinking>("thinking"),
                tag<block::RedactedThinking>("redacted_thinking"), tag<block::ToolUse>("tool_use"))
      .otherwise<provider::UnknownType>();
}
}  // namespace detail

constexpr auto json_schema(std::type_identity<Content>) { return detail::block_tags(); }
constexpr auto json_schema(std::type_identity<ContentBlock>) { return detail::block_tags(); }

namespace delta {
constexpr auto json_schema(std::type_identity<TextDelta>) {
  return xstd::json::record(xstd::json::member("text", &TextDelta::text));
}
constexpr auto json_schema(std::type_identity<ThinkingDelta>) {
  return xstd::json::record(xstd::json::member("thinking", &ThinkingDelta::thinking));
}
constexpr auto json_schema(std::type_identity<SignatureDelta>) {
  return xstd::json::record(xstd::json::member("signature", &SignatureDelta::signature));
}
constexpr auto json_schema(std::type_identity<InputJsonDelta>) {
  return xstd::json::record(xstd::json::member("partial_json", &InputJsonDelta::partial_json));
}
}  // namespace delta

constexpr auto json_schema(std::type_identity<ContentDelta>) {
  using namespace xstd::json;
  return tagged("type", tag<delta::TextDelta>("text_delta"), tag<delta::ThinkingDelta>("thinking_delta"),
                tag<delta::SignatureDelta>("signature_delta"), tag<delta::InputJsonDelta>("input_json_delta"))
      .otherwise<provider::UnknownType>();
}

constexpr auto json_schema(std::type_identity<Usage>) {
  using xstd::json::member;
  return xstd::json::record(member("input_tokens", &Usage::input_tokens),
                            member("output_tokens", &Usage::output_tokens),
                            member("cache_creation_input_tokens", &Usage::cache_creation_input_tokens),
                            member("cache_read_input_tokens", &Usage::cache_read_input_tokens));
}

constexpr auto json_schema(std::type_identity<Message>) {
  using xstd::json::member;
  return xstd::json::record(member("id", &Message::id), member("type", &Message::type),
                            member("role", &Message::role), member("model", &Message::model),
                            member("content", &Message::content), member("usage", &Message::usage));
}

constexpr auto json_schema(std::type_identity<StopDetails>) {
  using xstd::json::member;
  return xstd::json::record(member("type", &StopDetails::type), member("category", &StopDetails::category),
                            member("explanation", &StopDetails::explanation));
}

constexpr auto json_schema(std::type_identity<MessageDelta>) {
  using xstd::json::member;
  return xstd::json::record(member("stop_reason", &MessageDelta::stop_reason),
                            member("stop_sequence", &MessageDelta::stop_sequence),
                            member("stop_details", &MessageDelta::stop_details));
}

constexpr auto json_schema(std::type_identity<Error>) {
  using xstd::json::member;
  return xstd::json::record(member("type", &Error::type), member("message", &Error::message));
}

constexpr auto json_schema(std::type_identity<ResponseError>) {
  using xstd::json::member;
  return xstd::json::record(member("error", &ResponseError::error), member("request_id", &ResponseError::request_id));
}

namespace event {
constexpr auto json_schema(std::type_identity<MessageStart>) {
  return xstd::json::record(xstd::json::member("message", &MessageStart::message));
}
constexpr auto json_schema(std::type_identity<ContentBlockStart>) {
  using xstd::json::member;
  return xstd::json::record(member("index", &ContentBlockStart::index),
                            member("content_block", &ContentBlockStart::content_block));
}
constexpr auto json_schema(std::type_identity<ContentBlockDelta>) {
  using xstd::json::member;
  return xstd::json::record(member("index", &ContentBlockDelta::index), member("delta", &ContentBlockDelta::delta));
}
constexpr auto json_schema(std::type_identity<ContentBlockStop>) {
  return xstd::json::record(xstd::json::member("index", &ContentBlockStop::index));
}
constexpr auto json_schema(std::type_identity<MessageDelta>) {
  using xstd::json::member;
  return xstd::json::record(member("delta", &MessageDelta::delta), member("usage", &MessageDelta::usage));
}
}  // namespace event

constexpr auto json_schema(std::type_identity<ResponseStream>) {
  using namespace xstd::json;
  return tagged("type", tag<event::MessageStart>("message_start"), tag<event::ContentBlockStart>("content_block_start"),
                tag<event::ContentBlockDelta>("content_block_delta"),
                tag<event::ContentBlockStop>("content_block_stop"), tag<event::MessageDelta>("message_delta"),
                tag<event::MessageStop>("message_stop"), tag<event::Ping>("ping"), tag<ResponseError>("error"))
      .otherwise<provider::UnknownType>();
}

}  // namespace reply

// The mapping of one reply's events, in order: what each gives the reply
// (its text, its end, or nothing). It remembers whether any text came.
class ReplyMapper {
 public:
  provider::Mapped operator()(reply::ResponseStream event);

 private:
  provider::Mapped text(xstd::SharedString text);
  provider::Mapped stop(const reply::MessageDelta& delta) const;

  bool has_text_ = false;
};

// The items of a Messages reply body, line by line ("data: " lines, "[DONE]"
// skipped).
provider::ResponseStream response_stream(http_client::AsyncBody body);

}  // namespace ai::anthropic
