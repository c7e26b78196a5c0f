/*
 * Builds Open Router requests from neutral ones and prints them for the log.
 * request_from_api_request() puts the system prompt first and sends each message through
 * Message::from(), which hands part_from_api_part() on for the parts. The Content formatter
 * shortens what it prints, since an image travels inside the message as a data URL.
 */
#include "ai/open_router/request.h"

#include <algorithm>
#include <string>
#include <utility>

#include "api/record_debug_form.h"
#include "api/wire_message.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"

namespace ai::open_router {
Message Message::from(api::Message message) {
  return api::detail::wire_message_from<Message, UserMessage, AssistantMessage>(std::move(message),
                                                                               &part_from_api_part);
}

// Nothing comes back for a part that is neither text nor base64 data, such as a remote file. The
// part is taken by value, so the visitor may move its text out.
std::optional<Part> part_from_api_part(api::Part part) {
  return std::visit(xstd::Overloaded{
                        [](api::Text& text) -> std::optional<Part> { return TextPart{std::move(text.text)}; },
                        [](api::Base64File& file) -> std::optional<Part> {
                          return ImagePart{chat_completions::ImageUrl{.url = chat_completions::data_url(file)}};
                        },
                        [](auto&) -> std::optional<Part> { return std::nullopt; },
                    },
                    static_cast<api::Part::variant&>(part));
}

Request request_from_api_request(api::Request request) {
  Request built;
  built.messages.reserve(request.messages.size() + 1);
  if (request.system_prompt) built.messages.emplace_back(SystemMessage{std::move(*request.system_prompt)});
  for (auto& message : request.messages) built.messages.push_back(Message::from(std::move(message)));

  if (request.output_token_limit) {
    // A negative limit would wrap to a huge number in the unsigned cast, so -5 is sent as 0.
    built.max_tokens = static_cast<std::uint64_t>(std::max<std::int64_t>(*request.output_token_limit, 0));
  }
  if (request.temperature) built.temperature = static_cast<float>(*request.temperature);
  // Streaming is not switched on here; prepare_open_router() does that on the finished request.
  built.usage = Usage{.include = false};
  built.model = std::move(request.model_id);
  return built;
}

// Texts and image URLs cut to the debug length.
void debug_form(std::string& out, std::type_identity<Content>, const Content& content) {
  out += fmt::format("{:?}", content);
}

}  // namespace ai::open_router

fmt::format_context::iterator fmt::formatter<ai::open_router::Content>::format(const ai::open_router::Content& content,
                                                                              fmt::format_context& ctx) const {
  namespace open_router = ai::open_router;
  // Cut first, then quoted, so the closing quote is not cut off.
  const auto shown = [](const xstd::SharedString& text) { return xstd::debug_quoted(xstd::debug_text(text.view())); };
  return std::visit(
      xstd::Overloaded{
          [&](const xstd::SharedString& text) { return fmt::format_to(ctx.out(), "Plain({})", shown(text)); },
          [&](const std::vector<open_router::Part>& parts) {
            // Each format_to returns the place to go on from, so out is carried through the loop.
            auto out = fmt::format_to(ctx.out(), "Multipart([");
            for (std::size_t i = 0; i < parts.size(); ++i) {
              if (i > 0) out = fmt::format_to(out, ", ");
              if (const auto* text = std::get_if<open_router::TextPart>(&parts[i])) {
                out = fmt::format_to(out, "Text {{ text: {} }}", shown(text->text));
              } else {
                // std::get throws for anything but an ImagePart, so a further kind of part needs a
                // branch of its own.
                out = fmt::format_to(out, "ImageUrl {{ image_url: {} }}",
                                     shown(std::get<open_router::ImagePart>(parts[i]).image_url.url));
              }
            }
            return fmt::format_to(out, "])");
          },
      },
      static_cast<const open_router::Content::variant&>(content));
}

fmt::format_context::iterator fmt::formatter<ai::open_router::Request>::format(const ai::open_router::Request& request,
                                                                              fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "{}", ai::api::record_debug::debug_text(request));
}
