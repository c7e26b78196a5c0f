/*
 * Maps the events of Anthropic's streamed reply to the provider-neutral stream of text items and
 * endings. response_stream wires the body, the event parser and a ReplyMapper together; the
 * mapper's call operator picks a handler by the kind of event. Text from any event passes through
 * text(), which remembers whether some has arrived, and stop() consults that memory when the reply
 * ends in a refusal.
 */
#include "ai/anthropic/response_stream.h"

#include <string>
#include <string_view>
#include <utility>

#include "xstd/overloaded.h"

namespace ai::anthropic {

provider::Mapped ReplyMapper::text(xstd::SharedString text) {
  if (!text.empty()) has_text_ = true;
  return provider::text_item(std::move(text));
}

// Only a cut-short reply or a refusal produces an ending here. Other reasons, and a delta without
// one (read as the empty string), map to nothing.
provider::Mapped ReplyMapper::stop(const reply::MessageDelta& delta) const {
  const std::string_view reason = delta.stop_reason ? std::string_view(*delta.stop_reason) : std::string_view();
  if (reason == "max_tokens" || reason == "pause_turn") return provider::ending(provider::cut_short(reason));
  if (reason != "refusal") return {};
  const auto& details = delta.stop_details;
  // A view into delta, valid for this call; it is copied into a SharedString before being sent on
  // as text.
  const std::string_view explanation =
      details && details->explanation ? std::string_view(*details->explanation) : std::string_view();
  provider::Mapped mapped = provider::ending(provider::stopped(reason, explanation));
  // A refusal may come without a word of text: the stored reply says why.
  if (!has_text_ && !explanation.empty()) mapped.item = provider::text_item(xstd::SharedString(explanation)).item;
  return mapped;
}

// Takes the event by value so that the handlers can move its strings out.
provider::Mapped ReplyMapper::operator()(reply::ResponseStream event) {
  return std::visit(
      xstd::Overloaded{
          [this](reply::event::MessageStart& start) -> provider::Mapped {
            // The service opens a reply with no blocks; should one arrive
            // holding text, that text is the reply's beginning.
            std::string joined;
            for (const auto& content : start.message.content) {
              if (const auto* block = std::get_if<reply::block::Text>(&content)) joined += block->text.view();
            }
            if (joined.empty()) return {};
            return text(xstd::SharedString(std::move(joined)));
          },
          [this](reply::event::ContentBlockStart& start) -> provider::Mapped {
            auto* block = std::get_if<reply::block::Text>(&start.content_block);
            // Blocks other than text, such as thinking or tool use, add nothing to the reply.
            if (!block) return {};
            return text(std::move(block->text));
          },
          [this](reply::event::ContentBlockDelta& delta) -> provider::Mapped {
            auto* text_delta = std::get_if<reply::delta::TextDelta>(&delta.delta);
            if (!text_delta) return {};
            return text(std::move(text_delta->text));
          },
          [this](reply::event::MessageDelta& delta) -> provider::Mapped { return stop(delta.delta); },
          [](reply::ResponseError& error) -> provider::Mapped {
            // An error event inside the stream ends the reply with the service's own message.
            return provider::ending(xstd::Error(error.error.message.to_string()));
          },
          [](auto&) -> provider::Mapped { return {}; },
      },
      static_cast<reply::ResponseStream::variant&>(event));
}

// Each reply needs a fresh mapper, since has_text_ describes a single reply.
provider::ResponseStream response_stream(http_client::AsyncBody body) {
  return provider::response_stream_from_lines(std::move(body), &provider::response_stream_from_text<reply::ResponseStream>,
                                              ReplyMapper());
}

}  // namespace ai::anthropic
