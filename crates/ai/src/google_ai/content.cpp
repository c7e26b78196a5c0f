/*
 * Converts between neutral messages and Google AI content in both directions, prints parts and
 * contents for debugging, and reads and writes parts of an unknown kind. On the way out
 * Content::from sets the role and parts_from builds the wire parts; on the way back
 * api_content_from_content rebuilds neutral content. In both directions a part without a
 * counterpart is left out and does not fail the conversion.
 */
#include "ai/google_ai/content.h"

#include <string>
#include <utility>

#include "ai/provider/unknown_type.h"
#include "api/wire_message.h"
#include "xstd/json/codec.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"

namespace ai::google_ai {
namespace {

// Content here is always a list of parts, so a plain text becomes a list of one TextPart. A part
// list keeps its order but loses the parts that part_from_api_part answers none for, so the result
// can be empty.
std::vector<Part> parts_from(api::Content content) {
  return std::visit(xstd::Overloaded{
                        [](xstd::SharedString& text) { return std::vector<Part>{TextPart{std::move(text)}}; },
                        [](api::Content::Parts& parts) {
                          return api::detail::wire_parts_from(std::move(parts), &part_from_api_part);
                        },
                    },
                    content.form());
}

}  // namespace

// Only the content and the role carry over; the assistant's side is called Model here.
Content Content::from(api::Message message) {
  return std::visit(
      xstd::Overloaded{
          [](api::UserMessage& user) { return Content{parts_from(std::move(user.content)), Role::User}; },
          [](api::AssistantMessage& assistant) {
            return Content{parts_from(std::move(assistant.content)), Role::Model};
          },
      },
      static_cast<api::Message::variant&>(message));
}

std::optional<Part> part_from_api_part(api::Part part) {
  return std::visit(xstd::Overloaded{
                        [](api::Text& text) -> std::optional<Part> { return TextPart{std::move(text.text)}; },
                        [](api::Base64File& file) -> std::optional<Part> {
                          // The service checks the declared type against the bytes.
                          const auto mime_type = xstd::SharedString::from_static(file.media_type());
                          // The data is moved out only after media_type() was asked, so that call
                          // still sees the whole file.
                          return InlineDataPart{InlineData{mime_type, std::move(file.base64)}};
                        },
                        [](auto&) -> std::optional<Part> { return std::nullopt; },
                    },
                    static_cast<api::Part::variant&>(part));
}

std::optional<api::Part> api_part_from_part(Part part) {
  return std::visit(xstd::Overloaded{
                        [](TextPart& text) -> std::optional<api::Part> {
                          // A part flagged as thought is kept out of the reply's content; a
                          // missing flag counts as false.
                          if (text.thought.value_or(false)) return std::nullopt;
                          return api::Text{std::move(text.text)};
                        },
                        [](InlineDataPart& inline_data) -> std::optional<api::Part> {
                          // Only the data is carried over; the declared mime type is dropped.
                          return api::Base64File{std::move(inline_data.inline_data.data)};
                        },
                        [](auto&) -> std::optional<api::Part> { return std::nullopt; },
                    },
                    static_cast<Part::variant&>(part));
}

// A lone text part that is no thought becomes a plain text; all else becomes a list. A thought
// followed by the text "b" has size 2, so it gives a list holding just "b", not a plain text.
api::Content api_content_from_content(Content content) {
  if (content.parts.size() == 1) {
    auto* text = std::get_if<TextPart>(&content.parts.front());
    // The flag is tested here as well as in api_part_from_part, because this shortcut goes round
    // that function. A lone thought falls through to the list path and leaves an empty list.
    if (text != nullptr && !text->thought.value_or(false)) return api::Content(std::move(text->text));
  }
  api::Content::Parts parts;
  parts.reserve(content.parts.size());
  for (auto& part : content.parts) {
    if (auto api_part = api_part_from_part(std::move(part))) parts.push_back(std::move(*api_part));
  }
  return api::content_from_parts(std::move(parts));
}

}  // namespace ai::google_ai

namespace {

// Cut first and quoted second, so the cut cannot take off the closing quote.
std::string shown_part_text(std::string_view text) { return xstd::debug_quoted(xstd::debug_text(text)); }

}  // namespace

fmt::format_context::iterator fmt::formatter<ai::google_ai::Part>::format(const ai::google_ai::Part& part,
                                                                          fmt::format_context& ctx) const {
  namespace google_ai = ai::google_ai;
  return std::visit(
      xstd::Overloaded{
          [&](const google_ai::TextPart& text) {
            // A missing flag is left out of the output, while one set to false prints as "thought:
            // false", so the two can be told apart.
            if (!text.thought) return fmt::format_to(ctx.out(), "TextPart {{ text: {} }}", shown_part_text(text.text));
            return fmt::format_to(ctx.out(), "TextPart {{ text: {}, thought: {} }}", shown_part_text(text.text), *text.thought);
          },
          [&](const google_ai::InlineDataPart& part) {
            return fmt::format_to(ctx.out(), "InlineDataPart {{ inline_data: InlineData {{ mime_type: {:?}, data: {} }} }}",
                                  part.inline_data.mime_type, shown_part_text(part.inline_data.data));
          },
          [&](const google_ai::FunctionCallPart& part) {
            // The arguments are a JSON value, so they are serialized before being cut and quoted
            // like a text.
            return fmt::format_to(ctx.out(), "FunctionCallPart {{ function_call: FunctionCall {{ name: {:?}, args: {} }} }}",
                                  part.function_call.name, shown_part_text(xstd::json::to_string(part.function_call.args)));
          },
          [&](const google_ai::FunctionResponsePart& part) {
            return fmt::format_to(ctx.out(),
                                  "FunctionResponsePart {{ function_response: FunctionResponse {{ name: {:?}, "
                                  "response: {} }} }}",
                                  part.function_response.name,
                                  shown_part_text(xstd::json::to_string(part.function_response.response)));
          },
          [&](const google_ai::ThoughtPart& part) {
            return fmt::format_to(ctx.out(), "ThoughtPart {{ thought: {}, thought_signature: {} }}", part.thought,
                                  shown_part_text(part.thought_signature));
          },
          [&](const google_ai::UnknownPart& part) {
            return fmt::format_to(ctx.out(), "UnknownPart {{ kind: {:?} }}", part.kind);
          },
      },
      static_cast<const google_ai::Part::variant&>(part));
}

fmt::format_context::iterator fmt::formatter<ai::google_ai::Content>::format(const ai::google_ai::Content& content,
                                                                             fmt::format_context& ctx) const {
  auto out = fmt::format_to(ctx.out(), "Content {{ parts: [");
  for (std::size_t i = 0; i < content.parts.size(); ++i) {
    out = fmt::format_to(out, "{}{:?}", i > 0 ? ", " : "", content.parts[i]);
  }
  return fmt::format_to(out, "], role: {} }}", content.role == ai::google_ai::Role::User ? "User" : "Model");
}

namespace xstd::json {

// The first member's name serves as the kind: an object with members "foo" and "bar" gives foo. An
// empty object is accepted too and leaves the kind as it was; anything but an object is an error.
// The kind is reported through note_unknown_type in both accepted cases.
Status Codec<ai::google_ai::UnknownPart>::read(Node node, ai::google_ai::UnknownPart& out) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("a part"));
  if (node.size() > 0) out.kind = xstd::SharedString((*node.members().begin()).name());
  ai::provider::note_unknown_type(out.kind.view());
  return {};
}

// Reading keeps the kind alone, not the members' values, so a part that is read and written again
// comes out as an empty object.
void Codec<ai::google_ai::UnknownPart>::write(Writer& writer, const ai::google_ai::UnknownPart&) {
  writer.begin_object();
  writer.end_object();
}

}  // namespace xstd::json
