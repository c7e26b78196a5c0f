#pragma once

// Google AI's conversation records, shared by the request and the reply: a
// Content is one turn (its parts and who spoke), a Part one of five shapes
// told apart by their keys, with no tag.
//
//   {"parts": [{"text": "Hi"}, {"inlineData": {"mimeType": "image/png", "data": "iVBO…"}}], "role": "user"}
//
// Reading a Part tries the shapes in order (text, inline data, function call,
// function response, thought) and keeps the first whose keys are all there,
// so {"text": …, "thought": true} is a text, marked as the model's thought;
// other keys are skipped. An object of none of these shapes (the service adds
// parts: "executableCode", "codeExecutionResult", "fileData", …) reads as an
// UnknownPart named after its first key. A reply's Content may leave "parts"
// out (an empty list) and "role" too (the user's).
//
// Conversions to and from the provider-neutral content: text and Base64
// images travel (an image's media type is read from its bytes on the way
// out, and dropped on the way in); thoughts, which are the model's reasoning
// and not its answer, and other parts have no form on the other side and are
// dropped.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/content.h"
#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::google_ai {

enum class Role : std::uint8_t { User, Model };

struct InlineData {
  xstd::SharedString mime_type;
  // Standard Base64 text.
  xstd::SharedString data;
};

struct FunctionCall {
  xstd::SharedString name;
  // Written as it is held; null too.
  xstd::json::Value args;
};

struct FunctionResponse {
  xstd::SharedString name;
  xstd::json::Value response;
};

struct TextPart {
  xstd::SharedString text;
  // True for the model's reasoning; never written.
  std::optional<bool> thought = {};
};
struct InlineDataPart {
  InlineData inline_data;
};
struct FunctionCallPart {
  FunctionCall function_call;
};
struct FunctionResponsePart {
  FunctionResponse function_response;
};
struct ThoughtPart {
  bool thought = false;
  xstd::SharedString thought_signature;
};

// A part of a shape the records do not know: any object. Written as {}.
struct UnknownPart {
  // Its first key, the part's kind ("" for {}).
  xstd::SharedString kind;
};

struct Part
    : std::variant<TextPart, InlineDataPart, FunctionCallPart, FunctionResponsePart, ThoughtPart, UnknownPart> {
  using variant::variant;
};

struct Content {
  std::vector<Part> parts;
  Role role = Role::User;

  // A user message speaks as "user", an assistant message as "model"; a text
  // is one text part, a list keeps the parts part_from_api_part gives.
  static Content from(api::Message message);
};

// Text stays text; a Base64File becomes inline data of its own media type;
// anything else gives none.
std::optional<Part> part_from_api_part(api::Part part);

// Text stays text; inline data becomes a Base64File; thought texts,
// function calls, function responses, thoughts and unknown parts give none.
std::optional<api::Part> api_part_from_part(Part part);

// Exactly one part that gives a text becomes a text content; anything else
// (no parts, several, one of another shape) a list of what api_part_from_part
// gives.
api::Content api_content_from_content(Content content);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<Role>) {
  return xstd::json::enumeration<Role>({{Role::User, "user"}, {Role::Model, "model"}});
}

constexpr auto json_schema(std::type_identity<InlineData>) {
  using xstd::json::member;
  return xstd::json::record(member("mimeType", &InlineData::mime_type), member("data", &InlineData::data));
}
constexpr auto json_schema(std::type_identity<FunctionCall>) {
  using xstd::json::member;
  return xstd::json::record(member("name", &FunctionCall::name), member("args", &FunctionCall::args));
}
constexpr auto json_schema(std::type_identity<FunctionResponse>) {
  using xstd::json::member;
  return xstd::json::record(member("name", &FunctionResponse::name), member("response", &FunctionResponse::response));
}

constexpr auto json_schema(std::type_identity<TextPart>) {
  using xstd::json::member;
  return xstd::json::record(member("text", &TextPart::text), member("thought", &TextPart::thought));
}
constexpr auto json_schema(std::type_identity<InlineDataPart>) {
  return xstd::json::record(xstd::json::member("inlineData", &InlineDataPart::inline_data));
}
constexpr auto json_schema(std::type_identity<FunctionCallPart>) {
  return xstd::json::record(xstd::json::member("functionCall", &FunctionCallPart::function_call));
}
constexpr auto json_schema(std::type_identity<FunctionResponsePart>) {
  return xstd::json::record(xstd::json::member("functionResponse", &FunctionResponsePart::function_response));
}
constexpr auto json_schema(std::type_identity<ThoughtPart>) {
  using xstd::json::member;
  return xstd::json::record(member("thought", &ThoughtPart::thought),
                            member("thoughtSignature", &ThoughtPart::thought_signature));
}
constexpr auto json_schema(std::type_identity<Part>) { return xstd::json::untagged(); }

constexpr auto json_schema(std::type_identity<Content>) {
  using xstd::json::member;
  return xstd::json::record(member("parts", &Content::parts).or_default(), member("role", &Content::role).or_default());
}

}  // namespace ai::google_ai

template <>
struct xstd::json::Codec<ai::google_ai::UnknownPart> {
  // Any object; logged once per kind as an unknown type.
  static constexpr bool accepts(Kind kind) { return kind == Kind::Object; }
  static Status read(Node node, ai::google_ai::UnknownPart& out);
  static void write(Writer& writer, const ai::google_ai::UnknownPart& part);
};

template <>
struct fmt::formatter<ai::google_ai::Part> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::google_ai::Part& part, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::google_ai::Content> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::google_ai::Content& content, fmt::format_context& ctx) const;
};
