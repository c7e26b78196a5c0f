/*
 * Reads the content of a message whichever side wrote it, and writes the debug forms of messages
 * and of the text, image and audio requests. A request's form nests those of its messages, which
 * in turn nest those of their content, so long texts are cut where the content prints them.
 * Optional settings go through debug_option, which keeps an unset value apart from a set one.
 */
#include "ai/api/request.h"

#include <string>

#include "api/debug_option.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"

namespace ai::api {

// Works because both user and assistant messages have a content member. The result refers into the
// message itself, so it must not outlive the message.
const Content& Message::content() const {
  return std::visit([](const auto& message) -> const Content& { return message.content; },
                    static_cast<const variant&>(*this));
}

// Holds only the text of the content; files, links and other parts leave no trace in it.
xstd::SharedString Message::content_text() const { return content().text(); }

}  // namespace ai::api

using ai::api::detail::debug_option;

// The two kinds print under the names User and Assistant; only the assistant form shows a provider
// message id, as None when there is none.
fmt::format_context::iterator fmt::formatter<ai::api::Message>::format(const ai::api::Message& message,
                                                                       fmt::format_context& ctx) const {
  return std::visit(xstd::Overloaded{
                        [&](const ai::api::UserMessage& user) {
                          return fmt::format_to(ctx.out(), "User {{ content: {:?} }}", user.content);
                        },
                        [&](const ai::api::AssistantMessage& assistant) {
                          return fmt::format_to(ctx.out(), "Assistant {{ provider_message_id: {}, content: {:?} }}",
                                                debug_option(assistant.provider_message_id), assistant.content);
                        },
                    },
                    static_cast<const ai::api::Message::variant&>(message));
}

fmt::format_context::iterator fmt::formatter<ai::api::Request>::format(const ai::api::Request& request,
                                                                       fmt::format_context& ctx) const {
  // The list is put together as a string first and then inserted as one argument; a request
  // without messages prints [].
  std::string messages = "[";
  for (std::size_t i = 0; i < request.messages.size(); ++i) {
    if (i > 0) messages += ", ";
    messages += fmt::format("{:?}", request.messages[i]);
  }
  messages += "]";
  // An unset temperature prints as None and one set to zero as Some(0.0), so the log shows whether
  // a value was chosen. The arguments fill the placeholders by position and must keep their order.
  return fmt::format_to(ctx.out(),
                        "Request {{ model_id: {:?}, messages: {}, is_web_search_enabled: {}, reasoning_effort: {}, "
                        "system_prompt: {}, temperature: {}, output_token_limit: {}, presence_penalty: {}, "
                        "frequency_penalty: {}, top_p: {}, top_k: {} }}",
                        request.model_id, messages, debug_option(request.is_web_search_enabled),
                        debug_option(request.reasoning_effort), debug_option(request.system_prompt),
                        debug_option(request.temperature), debug_option(request.output_token_limit),
                        debug_option(request.presence_penalty), debug_option(request.frequency_penalty),
                        debug_option(request.top_p), debug_option(request.top_k));
}

fmt::format_context::iterator fmt::formatter<ai::api::ImageRequest>::format(const ai::api::ImageRequest& request,
                                                                            fmt::format_context& ctx) const {
  // Image requests print under the plain name Request, as do the other kinds; the n and size
  // fields mark this one.
  return fmt::format_to(ctx.out(), "Request {{ model_id: {:?}, content: {:?}, n: {}, size: {} }}", request.model_id,
                        request.content, request.n, debug_option(request.size));
}

fmt::format_context::iterator fmt::formatter<ai::api::AudioRequest>::format(const ai::api::AudioRequest& request,
                                                                            fmt::format_context& ctx) const {
  // The input is plain text without a formatter of its own to shorten it, so it is cut to the
  // debug length and quoted here. The voice is printed in full.
  return fmt::format_to(ctx.out(), "Request {{ model_id: {:?}, input: {}, voice: {} }}", request.model_id,
                        xstd::debug_quoted(xstd::debug_text(request.input)), debug_option(request.voice));
}
