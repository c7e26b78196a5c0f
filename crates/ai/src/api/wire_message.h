#pragma once

// A neutral message as a wire family's own, for the families whose user and
// assistant messages each carry one `content` that is either a text or a list
// of the family's parts: a user message stays a user message, an assistant
// message stays an assistant message (its provider message id is dropped), a
// text stays a text, and the parts are converted in order by the family's
// `part_from` (api::Part -> std::optional<its part>), leaving out those it
// answers none for. A family that makes a text into a part of its own uses
// wire_parts_from alone.
//
//   Message Message::from(api::Message message) {
//     return api::detail::wire_message_from<Message, UserMessage, AssistantMessage>(std::move(message),
//                                                                                  &part_from_api_part);
//   }

#include <functional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ai/api/content.h"
#include "ai/api/request.h"
#include "xstd/overloaded.h"

namespace ai::api::detail {

template <typename PartFrom>
using WirePart = typename std::invoke_result_t<PartFrom&, Part>::value_type;

template <typename PartFrom>
std::vector<WirePart<PartFrom>> wire_parts_from(Content::Parts parts, PartFrom part_from) {
  std::vector<WirePart<PartFrom>> converted;
  converted.reserve(parts.size());
  for (Part& part : parts) {
    if (auto wire_part = std::invoke(part_from, std::move(part))) converted.push_back(std::move(*wire_part));
  }
  return converted;
}

template <typename WireContent, typename PartFrom>
WireContent wire_content_from(Content content, PartFrom part_from) {
  return std::visit(xstd::Overloaded{
                        [](xstd::SharedString& text) { return WireContent(std::move(text)); },
                        [&](Content::Parts& parts) {
                          return WireContent(wire_parts_from(std::move(parts), part_from));
                        },
                    },
                    content.form());
}

template <typename WireMessage, typename User, typename Assistant, typename PartFrom>
WireMessage wire_message_from(Message message, PartFrom part_from) {
  using WireContent = decltype(User::content);
  return std::visit(
      xstd::Overloaded{
          [&](UserMessage& user) {
            return WireMessage(User{.content = wire_content_from<WireContent>(std::move(user.content), part_from)});
          },
          [&](AssistantMessage& assistant) {
            return WireMessage(
                Assistant{.content = wire_content_from<WireContent>(std::move(assistant.content), part_from)});
          },
      },
      static_cast<Message::variant&>(message));
}

}  // namespace ai::api::detail
