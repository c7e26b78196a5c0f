/*
 * Translates the events of a Responses API stream into the items and endings that the provider
 * code shares. reply_stream ties the steps together: the lines of the body are parsed into events,
 * and api_response_from_response_stream maps each event. A mapped event carries an item, an ending
 * or neither.
 */
#include "ai/responses_api/response_stream.h"

#include <string>
#include <string_view>
#include <utility>

#include "responses_api/debug_form.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xstd/overloaded.h"

namespace ai::responses_api {
namespace {

constexpr std::string_view kResponsesApiResponseStreamLogTarget =
    "ai::provider::open_ai::language_model::responses_api::response::response_stream";
// The end of a failed reply whose service gave no message.
constexpr std::string_view kReplyFailed = "The reply failed";

}  // namespace

// Takes the event by value so that ids, texts and images can be moved into the result. Each log
// call must therefore come before the move of what it shows.
provider::Mapped api_response_from_response_stream(ResponseStream event) {
  // An error event ends the reply with the service's own message and skips the trace below.
  if (auto* error = std::get_if<Error>(&event)) return provider::ending(xstd::Error(std::move(error->message)));
  XLOG_TRACE_T(kResponsesApiResponseStreamLogTarget, "response_stream={}", debug_text(event));

  if (auto* created = std::get_if<ResponseCreated>(&event)) {
    XLOG_DEBUG_T(kResponsesApiResponseStreamLogTarget, "response.id={}", xstd::log_preview(created->response.id));
    // The id goes out without content. Once stored with the reply, it is what the next request
    // sends as previous_response_id.
    return provider::Mapped{
        .item = api::Response{.provider_message_id = std::move(created->response.id), .content = std::nullopt},
        .ending = std::nullopt};
  }
  if (auto* done = std::get_if<ResponseOutputItemDone>(&event)) {
    auto* call = std::get_if<ImageGenerationCall>(&done->item);
    // Only a finished image is taken from this event. The text of a finished message has already
    // arrived through the text events, and passing it on here would show it twice.
    if (call == nullptr || !call->result) return {};
    api::Content::Parts parts;
    parts.push_back(api::Base64File{.base64 = std::move(*call->result)}.into_part());
    return provider::Mapped{
        .item = api::Response{.provider_message_id = std::nullopt, .content = api::content_from_parts(std::move(parts))},
        .ending = std::nullopt};
  }
  if (auto* added = std::get_if<ResponseContentPartAdded>(&event)) {
    auto* text = std::get_if<OutputText>(&added->part);
    // Parts other than output text add nothing here; a refusal's words come with its own delta
    // events.
    if (text == nullptr) return {};
    XLOG_TRACE_T(kResponsesApiResponseStreamLogTarget, "item_id={}, text={}", xstd::log_preview(added->item_id),
                 xstd::log_preview(text->text));
    return provider::text_item(std::move(text->text));
  }
  if (auto* delta = std::get_if<ResponseOutputTextDelta>(&event)) {
    XLOG_TRACE_T(kResponsesApiResponseStreamLogTarget, "item_id={}, delta={}", xstd::log_preview(delta->item_id),
                 xstd::log_preview(delta->delta));
    return provider::text_item(std::move(delta->delta));
  }
  // A refusal is the model's answer: the user reads it where the text would be.
  if (auto* refusal = std::get_if<ResponseRefusalDelta>(&event)) return provider::text_item(std::move(refusal->delta));
  if (auto* failed = std::get_if<ResponseFailed>(&event)) {
    const auto& error = failed->response.error;
    // The error is optional even in a failed reply, so a fixed sentence takes its place when none
    // was sent.
    return provider::ending(xstd::Error(error ? error->message.to_string() : std::string(kReplyFailed)));
  }
  if (auto* incomplete = std::get_if<ResponseIncomplete>(&event)) {
    const auto& details = incomplete->response.incomplete_details;
    // Without details the reason is an empty text, and the reply still ends as cut short.
    return provider::ending(provider::cut_short(details ? details->reason.view() : std::string_view()));
  }
  // The remaining events give neither item nor ending, so the stream simply goes on.
  return {};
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
