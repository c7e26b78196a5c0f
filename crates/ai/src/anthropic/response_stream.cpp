#include "ai/anthropic/response_stream.h"

#include <string>
#include <utility>

#include "xstd/overloaded.h"

namespace ai::anthropic {
provider::Mapped api_response_from_response_stream(reply::ResponseStream event) {
  return std::visit(
      xstd::Overloaded{
          [](reply::event::MessageStart& start) -> provider::Mapped {
            // The service opens a reply with no blocks; should one arrive
            // holding text, that text is the reply's beginning.
            std::string text;
            for (const auto& content : start.message.content) {
              if (const auto* block = std::get_if<reply::block::Text>(&content)) text += block->text.view();
            }
            if (text.empty()) return {};
            return provider::text_item(xstd::SharedString(std::move(text)));
          },
          [](reply::event::ContentBlockStart& start) -> provider::Mapped {
            auto* block = std::get_if<reply::block::Text>(&start.content_block);
            if (!block) return {};
            return provider::text_item(std::move(block->text));
          },
          [](reply::event::ContentBlockDelta& delta) -> provider::Mapped {
            auto* text = std::get_if<reply::delta::TextDelta>(&delta.delta);
            if (!text) return {};
            return provider::text_item(std::move(text->text));
          },
          [](reply::event::MessageDelta& delta) -> provider::Mapped {
            // A refusal may come without a word of text: the user is told.
            if (delta.delta.stop_reason != "refusal") return {};
            return provider::ending(provider::stopped(*delta.delta.stop_reason));
          },
          [](reply::ResponseError& error) -> provider::Mapped {
            return provider::ending(xstd::Error(error.error.message.to_string()));
          },
          [](auto&) -> provider::Mapped { return {}; },
      },
      static_cast<reply::ResponseStream::variant&>(event));
}

provider::ResponseStream response_stream(http_client::AsyncBody body) {
  return provider::response_stream_from_lines(std::move(body), &provider::response_stream_from_text<reply::ResponseStream>,
                                              &api_response_from_response_stream);
}

}  // namespace ai::anthropic
