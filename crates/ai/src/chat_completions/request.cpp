/*
 * Builds a chat-completions request from the neutral one and prints requests and messages for
 * debugging. request_from_api_request drives the conversion: it places the system prompt, sends
 * the messages through Message::from, and then fits the settings to the ranges of this service.
 * Message::from relies on input_from_api_part for list content, where parts other than text and
 * Base64File are dropped without an error.
 */
#include "ai/chat_completions/request.h"

#include <algorithm>
#include <string>
#include <utility>

#include "api/debug_option.h"
#include "api/wire_message.h"
#include "xstd/overloaded.h"
#include "xstd/scale.h"
#include "xstd/truncate.h"

namespace ai::chat_completions {
Message Message::from(api::Message message) {
  return api::detail::wire_message_from<Message, UserMessage, AssistantMessage>(std::move(message),
                                                                               &input_from_api_part);
}

ReasoningEffort reasoning_effort_from(api::ReasoningEffort effort) {
  switch (effort) {
    case api::ReasoningEffort::Low: return ReasoningEffort::Low;
    case api::ReasoningEffort::Medium: return ReasoningEffort::Medium;
    case api::ReasoningEffort::High: return ReasoningEffort::High;
  }
  // Reached only by a value that is none of the three above.
  return ReasoningEffort::Medium;
}

// The base64 text goes in as it stands, so it must be encoded already: type image/png with data
// AAAA gives data:image/png;base64,AAAA.
xstd::SharedString data_url(const api::Base64File& file) {
  return xstd::SharedString(fmt::format("data:{};base64,{}", file.media_type(), file.base64.view()));
}

std::optional<Input> input_from_api_part(api::Part part) {
  return std::visit(xstd::Overloaded{
                        [](api::Text& text) -> std::optional<Input> { return TextInput{std::move(text.text)}; },
                        [](api::Base64File& file) -> std::optional<Input> {
                          return ImageUrlInput{ImageUrl{.url = data_url(file)}};
                        },
                        [](auto&) -> std::optional<Input> { return std::nullopt; },
                    },
                    static_cast<api::Part::variant&>(part));
}

TextRequest request_from_api_request(api::Request request) {
  TextRequest built;
  // One slot more than the messages, for the system prompt.
  built.messages.reserve(request.messages.size() + 1);
  // Added before the loop so that it stands ahead of the conversation.
  if (request.system_prompt) built.messages.emplace_back(SystemMessage{std::move(*request.system_prompt)});
  for (auto& message : request.messages) built.messages.push_back(Message::from(std::move(message)));

  if (request.reasoning_effort) built.reasoning_effort = reasoning_effort_from(*request.reasoning_effort);
  // A negative limit is sent as 0, not left out: -5 becomes 0, while an unset limit stays unset.
  if (request.output_token_limit) built.max_completion_tokens = std::max<std::int64_t>(*request.output_token_limit, 0);
  // Neutral 0 to 1 is stretched to 0 to 2, so 0.5 becomes 1.
  if (request.temperature) built.temperature = xstd::scale(*request.temperature, 0, 1, 0, 2);
  // Both penalties are stretched from -1 to 1 onto -2 to 2: 0.5 becomes 1 and 0 stays 0.
  if (request.presence_penalty) built.presence_penalty = xstd::scale(*request.presence_penalty, -1, 1, -2, 2);
  if (request.frequency_penalty) built.frequency_penalty = xstd::scale(*request.frequency_penalty, -1, 1, -2, 2);
  built.top_p = request.top_p;
  // Set for every request, since response_stream reads the reply as a stream of chunks.
  built.stream = true;
  built.model = std::move(request.model_id);
  return built;
}

namespace detail {

std::string debug_members(const std::vector<Message>& messages, const std::optional<ReasoningEffort>& reasoning_effort,
                          bool stream, const std::optional<std::int64_t>& max_completion_tokens,
                          const std::optional<double>& temperature, const std::optional<double>& presence_penalty,
                          const std::optional<double>& frequency_penalty, const std::optional<double>& top_p) {
  using api::detail::debug_option;
  std::string shown_messages;
  for (const auto& message : messages) {
    if (!shown_messages.empty()) shown_messages += ", ";
    shown_messages += fmt::format("{:?}", message);
  }
  // The enumerator's value is the index, so the names must keep the enum's order, and a new effort
  // without a name here would read past the end. Minimal needs its place although
  // reasoning_effort_from never gives it.
  constexpr std::string_view kEfforts[] = {"Minimal", "Low", "Medium", "High"};
  const std::string effort =
      reasoning_effort ? fmt::format("Some({})", kEfforts[static_cast<std::size_t>(*reasoning_effort)]) : "None";
  return fmt::format(
      "messages: [{}], reasoning_effort: {}, stream: {}, max_completion_tokens: {}, temperature: {}, "
      "presence_penalty: {}, frequency_penalty: {}, top_p: {}",
      shown_messages, effort, stream, debug_option(max_completion_tokens), debug_option(temperature),
      debug_option(presence_penalty), debug_option(frequency_penalty), debug_option(top_p));
}

}  // namespace detail

}  // namespace ai::chat_completions

// A message shows its role and its text cut to the debug length; a list
// content shows as the empty text.
fmt::format_context::iterator fmt::formatter<ai::chat_completions::Message>::format(
    const ai::chat_completions::Message& message, fmt::format_context& ctx) const {
  namespace chat = ai::chat_completions;
  // Indexed by the variant's alternative, so this order must follow the order of Message's
  // alternatives.
  constexpr std::string_view kRoles[] = {"Assistant", "User", "System"};
  // The spelled-out return type makes the visit give a reference into the message; a deduced one
  // would copy the content.
  const chat::MessageContent& content =
      std::visit([](const auto& variant) -> const chat::MessageContent& { return variant.content; },
                 static_cast<const chat::Message::variant&>(message));
  const auto* text = std::get_if<xstd::SharedString>(&content);
  return fmt::format_to(ctx.out(), "{} {{ content: {} }}", kRoles[message.index()],
                        xstd::debug_quoted(xstd::debug_text(text != nullptr ? text->view() : std::string_view())));
}
