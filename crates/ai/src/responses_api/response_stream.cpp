#include "ai/responses_api/response_stream.h"

#include <string_view>
#include <utility>

#include "responses_api/debug_form.h"
#include "xlog/xlog.h"
#include "xstd/overloaded.h"

namespace ai::responses_api {
namespace {

constexpr std::string_view kTarget = "ai::provider::open_ai::language_model::responses_api::response::response_stream";

}  // namespace

provider::Mapped api_response_from_response_stream(ResponseStream event) {
  if (auto* error = std::get_if<Error>(&event)) {
    return provider::StreamItem(std::unexpected(xstd::Error(std::move(error->message))));
  }
  XLOG_DEBUG_T(kTarget, "response_stream={}", debug_text(event));

  if (auto* created = std::get_if<ResponseCreated>(&event)) {
    XLOG_DEBUG_T(kTarget, "response.id={:?}", created->response.id);
    return provider::StreamItem(
        api::Response{.provider_message_id = std::move(created->response.id), .content = std::nullopt});
  }
  if (auto* done = std::get_if<ResponseOutputItemDone>(&event)) {
    auto* call = std::get_if<ImageGenerationCall>(&done->item);
    if (call == nullptr || !call->result) return std::nullopt;
    api::Content::Parts parts;
    parts.push_back(api::Base64File{.base64 = std::move(*call->result)}.into_part());
    return provider::StreamItem(
        api::Response{.provider_message_id = std::nullopt, .content = api::content_from_parts(std::move(parts))});
  }
  if (auto* added = std::get_if<ResponseContentPartAdded>(&event)) {
    auto* text = std::get_if<OutputText>(&added->part);
    if (text == nullptr) return std::nullopt;
    XLOG_DEBUG_T(kTarget, "item_id={:?}, text={:?}", added->item_id, text->text);
    return provider::text_item(std::move(text->text));
  }
  if (auto* delta = std::get_if<ResponseOutputTextDelta>(&event)) {
    XLOG_DEBUG_T(kTarget, "item_id={:?}, delta={:?}", delta->item_id, delta->delta);
    return provider::text_item(std::move(delta->delta));
  }
  return std::nullopt;
}

provider::ResponseStream reply_stream(http_client::AsyncBody body) {
  return provider::response_stream_from_lines(std::move(body), &provider::response_stream_from_text<ResponseStream>,
                                              &api_response_from_response_stream);
}

}  // namespace ai::responses_api

fmt::format_context::iterator fmt::formatter<ai::responses_api::ResponseStream>::format(
    const ai::responses_api::ResponseStream& event, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "{}", ai::responses_api::debug_text(event));
}
