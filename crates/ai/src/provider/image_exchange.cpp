/*
 * Turns a neutral image or speech request into one member's HTTP request, and the reply into a
 * neutral response. exchange_image picks a coroutine by member; each one checks the API key,
 * converts the request, builds the HTTP request and passes it to send_and_read with the reader
 * that fits the reply. image_reply parses a JSON record, while bytes_reply takes the body as the
 * image itself. exchange_audio follows the same steps but reads its own reply. Values needed after
 * a conversion are taken out first, since the conversion consumes the neutral request.
 */
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/api/catalogue.h"
#include "ai/hugging_face/image_request.h"
#include "ai/open_ai/image_request.h"
#include "ai/open_ai/image_response.h"
#include "ai/open_ai/models.h"
#include "ai/open_ai/speech_request.h"
#include "ai/provider/http_response.h"
#include "ai/provider/response_error.h"
#include "ai/stability/image_request.h"
#include "ai/x_ai/image_response.h"
#include "ai/x_ai/models.h"
#include "http_client/multipart.h"
#include "provider/exchange.h"
#include "provider/outgoing.h"
#include "xlog/xlog.h"
#include "xstd/base64.h"
#include "xstd/co_try.h"
#include "xstd/json/codec.h"
#include "xstd/white_space.h"
#include "xvalue/uuid.h"

// Image and speech requests: one request, one reply read whole (JSON image
// lists) or kept unread (binary images, speech). Each member's steps run top
// to bottom in its own coroutine; every request keeps the client's total
// timeout.

namespace ai::provider {
namespace {

using http_client::Method;
using zuda::future::Future;

constexpr std::string_view kOpenAiTarget = "ai::provider::open_ai::provider";
constexpr std::string_view kNoImageInReply = "The reply held no image";

std::unexpected<xstd::Error> missing_key(const Provider& provider) {
  return xstd::fail(format_provide_api_key(provider.descriptor().name).to_string());
}

// The file name of source image `index` in an edit form: the index and the
// extension of what the bytes are.
std::string source_file_name(std::size_t index, std::string_view media_type) {
  // Without a slash, find gives npos and adding 1 wraps to 0, so the whole type serves as the
  // extension. Source 2 of type "image/jpeg" becomes "2.jpg", and source 0 of type "image/png"
  // becomes "0.png".
  std::string_view extension = media_type.substr(media_type.find('/') + 1);
  if (extension == "jpeg") extension = "jpg";
  return fmt::format("{}.{}", index, extension);
}

// The edit form: "model", "prompt", then every source image that decodes,
// named by its position among all sources, so a skipped one leaves a gap.
http_client::FormData edit_form(std::string boundary, const open_ai::Request_<open_ai::ImageModel>& request,
                                const std::vector<api::Base64File>& sources) {
  auto form = http_client::FormData(std::move(boundary))
                  .field("model", std::string(api::catalogue_entry(request.model).wire_name))
                  .field("prompt", request.prompt.to_string());
  for (std::size_t index = 0; index < sources.size(); ++index) {
    auto bytes = xstd::base64::decode(sources[index].base64.view());
    // One undecodable source does not fail the request. If source 1 of three is skipped, the form
    // holds names numbered 0 and 2.
    if (!bytes) continue;
    const std::string_view media_type = sources[index].media_type();
    form = std::move(form).part(http_client::FormPart("image", std::string(bytes->begin(), bytes->end()))
                                    .filename(source_file_name(index, media_type))
                                    .content_type(media_type));
  }
  return form;
}

// An edit form when GPT Image has sources to edit; else generation JSON, any
// sources left out.
xstd::Result<http_client::Request> open_ai_image_request(const Provider& provider, std::string_view key,
                                                         const open_ai::Request_<open_ai::ImageModel>& request,
                                                         const std::vector<api::Base64File>& sources) {
  // Both conditions matter: another model with sources, or GPT Image without them, falls through
  // to the generation request below.
  if (request.model == open_ai::ImageModel::GptImage1 && !sources.empty()) {
    const std::string url = outgoing::url(provider.api_base(), "/v1/images/edits");
    XLOG_TRACE_T(kOpenAiTarget, "request={:?}, api_url={:?}", request, url);
    std::string boundary = xvalue::Uuid::new_v4().to_string();
    // The header must name the same boundary that separates the parts of the body, so it is
    // formatted here, before `boundary` is moved into the form.
    std::string content_type = fmt::format("multipart/form-data; boundary={}", boundary);
    return outgoing::build(Method::POST, url,
                           {outgoing::bearer(key), {.name = "Content-Type", .value = std::move(content_type)}},
                           edit_form(std::move(boundary), request, sources).into_body());
  }
  const std::string url = outgoing::url(provider.api_base(), "/v1/images/generations");
  XLOG_TRACE_T(kOpenAiTarget, "request={:?}, api_url={:?}", request, url);
  // The JSON is written from `request` alone; `sources` plays no part on this path.
  return outgoing::build(Method::POST, url, {outgoing::bearer(key), outgoing::json()},
                         http_client::AsyncBody(xstd::json::to_string(request)));
}

// Reads a reply whose body is a JSON record. `Record` sets both the shape to parse and, by
// overload, the api_response_from_response that converts it, so a new member needs a record type
// and that function.
template <typename Record>
Future<xstd::Result<api::Response>> image_reply(http_client::Response reply) {
  auto reading = response_from_http_response<Record, ResponseError>(std::move(reply));
  auto record = co_await std::move(reading);
  XCO_TRY(record);
  co_return api_response_from_response(std::move(*record));
}

// What a service sends in place of the image it was asked for, in the forms
// the image services write: {"error": …}, Stability's {"errors": ["…"]}, or
// {"message": "…"}.
struct NotAnImage {
  // ErrorMessage accepts a string or an object with a message, so {"error": "busy"} and {"error":
  // {"message": "busy"}} give the same text.
  std::optional<ErrorMessage> error;
  std::optional<std::vector<xstd::SharedString>> errors;
  std::optional<xstd::SharedString> message;
};

constexpr auto json_schema(std::type_identity<NotAnImage>) {
  using xstd::json::member;
  return xstd::json::record(member("error", &NotAnImage::error), member("errors", &NotAnImage::errors),
                            member("message", &NotAnImage::message));
}

// Whether a successful reply's body may be the image: its type names an
// image, or says nothing of what the bytes are.
bool may_be_an_image(const http_client::HeaderMap& headers) {
  const http_client::HeaderValue* type = headers.get("content-type");
  // Without the header nothing contradicts an image, so the body is let through.
  if (type == nullptr) return true;
  // Drops parameters and the space around the type: "image/png ; q=1" is compared as "image/png".
  // With no semicolon, find gives npos and substr keeps the whole text.
  const std::string_view media_type = xstd::trim_white_space(type->text().substr(0, type->text().find(';')));
  return media_type.empty() || media_type.starts_with("image/") || media_type == "application/octet-stream";
}

// The error of a successful reply whose body is not an image: the service's
// message when the body holds one.
Future<xstd::Result<api::Response>> not_an_image(http_client::Response reply) {
  // The body was left unread until now; it is read here for its message, and a preview goes to the
  // log even when no message can be found in it.
  auto reading = detail::read_error_body(std::move(reply.body));
  const detail::ErrorBody body = co_await std::move(reading);
  XLOG_ERROR_T("ai::provider::image", "an image reply without an image, body={}", detail::body_preview(body.text));
  // Text that does not parse leaves `record` without a value, so the three tests below are passed
  // over and the fixed message is used.
  auto record = xstd::json::from_str<NotAnImage>(body.text);
  if (record && record->error) co_return xstd::fail(record->error->message.to_string());
  // The list must be checked for being empty before front() is called. The forms are tried in
  // order, so {"errors": [], "message": "busy"} fails with "busy", and of several errors the first
  // is reported.
  if (record && record->errors && !record->errors->empty()) co_return xstd::fail(record->errors->front().to_string());
  if (record && record->message) co_return xstd::fail(record->message->to_string());
  co_return xstd::fail(std::string(kNoImageInReply));
}

// Reads a reply whose body is the image. There are three outcomes: a failed status becomes the
// service's error, a success of another type goes to not_an_image, and the remaining replies keep
// their body unread in the response.
Future<xstd::Result<api::Response>> bytes_reply(http_client::Response reply) {
  // The status is tested first so that a failed reply, whose body is often JSON, takes the usual
  // error path below. The headers must be looked at before `reply` is moved.
  if (is_success_status(reply.status) && !may_be_an_image(reply.headers)) {
    auto refusing = not_an_image(std::move(reply));
    co_return co_await std::move(refusing);
  }
  auto reading = bytes_response_from_http_response(std::move(reply));
  auto bytes = co_await std::move(reading);
  XCO_TRY(bytes);
  co_return std::move(*bytes).into_response();
}

// How a member's image reply is read.
using ReplyReader = Future<xstd::Result<api::Response>> (*)(http_client::Response);

// Sends what was built and reads the reply with `read`.
Future<xstd::Result<api::Response>> send_and_read(std::shared_ptr<http_client::HttpClient> client,
                                                  xstd::Result<http_client::Request> built, ReplyReader read) {
  // `built` may already hold a build error. It is handed on as it is, which is why the member
  // coroutines do not check it before calling.
  auto sending = outgoing::send_built(std::move(client), std::move(built));
  auto reply = co_await std::move(sending);
  XCO_TRY(reply);
  // `read` takes over the whole reply, status included, so judging a failed status is the reader's
  // job and not done here.
  auto reading = read(std::move(*reply));
  co_return co_await std::move(reading);
}

// `provider` and `neutral` are taken by value so that they stay in the coroutine's frame across
// its awaits.
Future<xstd::Result<api::Response>> open_ai_image(Provider provider, api::ImageRequest neutral) {
  if (!provider.api_key()) co_return missing_key(provider);
  // Held as a local so that the view passed on below stays valid while the request is built.
  const xstd::SharedString key = *provider.api_key();
  // Must be taken before `neutral` is moved into the conversion on the next line. Content without
  // files gives an empty list, which leads to a generation request.
  const std::vector<api::Base64File> sources = neutral.content.base64_files().value_or(std::vector<api::Base64File>());
  auto request = open_ai::image_request_from_api_request<open_ai::ImageModel>(std::move(neutral));
  XCO_TRY(request);
  // An ordinary function, finished before the next await, so passing locals by reference is fine
  // here.
  auto built = open_ai_image_request(provider, key.view(), *request, sources);
  auto exchanging = send_and_read(provider.http_client(), std::move(built), &image_reply<open_ai::ImageResponse>);
  co_return co_await std::move(exchanging);
}

Future<xstd::Result<api::Response>> x_ai_image(Provider provider, api::ImageRequest neutral) {
  if (!provider.api_key()) co_return xstd::fail("provide your xAI API key in the settings to continue");
  const xstd::SharedString key = *provider.api_key();
  // Shares OpenAI's conversion, with xAI's model type as the parameter. A failed conversion gets
  // the added context and ends the coroutine before anything is sent.
  auto request = xstd::context(open_ai::image_request_from_api_request<x_ai::ImageModel>(std::move(neutral)),
                               "api request should be valid");
  XCO_TRY(request);
  // xAI refuses a size.
  request->size.reset();
  // The body is serialized here, so changes to `request` have to come before this line, as the
  // reset of the size does.
  auto built = outgoing::build(Method::POST, outgoing::url(provider.api_base(), "/v1/images/generations"),
                               {outgoing::json(), outgoing::bearer(key.view())},
                               http_client::AsyncBody(xstd::json::to_string(*request)));
  // The same reader template as for OpenAI, with xAI's own record for the reply's shape.
  auto exchanging = send_and_read(provider.http_client(), std::move(built), &image_reply<x_ai::ImageResponse>);
  co_return co_await std::move(exchanging);
}

Future<xstd::Result<api::Response>> hugging_face_image(Provider provider, api::ImageRequest neutral) {
  if (!provider.api_key()) co_return missing_key(provider);
  const xstd::SharedString key = *provider.api_key();
  // The model is named in the path, so the URL is built while `neutral` still holds its model_id;
  // the next line moves it away. Model "a/b" gives a path ending in "/hf-inference/models/a/b".
  const std::string url = outgoing::url(provider.api_base(), fmt::format("/hf-inference/models/{}", neutral.model_id));
  const auto request = hugging_face::image_request_from_api_request(std::move(neutral));
  XLOG_TRACE_T("ai::provider::hugging_face::provider", "api_url={}, request={:?}", url, request);
  auto built = outgoing::build(Method::POST, url, {outgoing::json(), outgoing::bearer(key.view())},
                               http_client::AsyncBody(xstd::json::to_string(request)));
  // The reply is read as raw image bytes, not as a JSON list, so the content type check of
  // bytes_reply applies.
  auto exchanging = send_and_read(provider.http_client(), std::move(built), &bytes_reply);
  co_return co_await std::move(exchanging);
}

Future<xstd::Result<api::Response>> stability_image(Provider provider, api::ImageRequest neutral) {
  if (!provider.api_key()) co_return missing_key(provider);
  const xstd::SharedString key = *provider.api_key();
  // Built before `neutral` is moved, since the path ends in its model_id.
  const std::string url = outgoing::url(provider.api_base(), fmt::format("/generate/{}", neutral.model_id));
  const auto request = stability::image_request_from_api_request(std::move(neutral));
  XLOG_TRACE_T("ai::provider::stability::provider", "request={:?}", request);
  // form_body returns the bytes together with their content type. Both must come from the same
  // call, as the header describes how this body is encoded.
  stability::FormBody form = stability::form_body(request);
  // The form's own content type takes the place of the JSON header the other members send, and
  // Accept states which kind of reply is wanted.
  auto built = outgoing::build(Method::POST, url,
                               {{.name = "Content-Type", .value = std::move(form.content_type)},
                                {.name = "Accept", .value = std::string(stability::kAccept)},
                                outgoing::bearer(key.view())},
                               http_client::AsyncBody(std::move(form.bytes)));
  auto exchanging = send_and_read(provider.http_client(), std::move(built), &bytes_reply);
  co_return co_await std::move(exchanging);
}

}  // namespace

// Not a coroutine: it returns the chosen member's future directly. `provider` is moved in just one
// branch, after member() has been read. A new image member needs a case here as well as its
// capability flag, or it ends in the error below.
Future<xstd::Result<api::Response>> exchange_image(Provider provider, api::ImageRequest request) {
  switch (provider.member()) {
    case Member::OpenAI: return open_ai_image(std::move(provider), std::move(request));
    case Member::XAI: return x_ai_image(std::move(provider), std::move(request));
    case Member::HuggingFace: return hugging_face_image(std::move(provider), std::move(request));
    case Member::Stability: return stability_image(std::move(provider), std::move(request));
    default: break;
  }
  // The provider is a parameter and not a capture: the lambda object is gone once this statement
  // ends, and captures would go with it, while a parameter is kept in the coroutine's frame.
  return [](Provider p) -> Future<xstd::Result<api::Response>> {
    co_return xstd::fail("{} does not support image request", p.descriptor().name);
  }(std::move(provider));
}

// Has no switch by member: whichever provider arrives here is sent OpenAI's speech request at its
// own api_base.
Future<xstd::Result<api::AudioResponse>> exchange_audio(Provider provider, api::AudioRequest neutral) {
  if (!provider.api_key()) co_return missing_key(provider);
  const xstd::SharedString key = *provider.api_key();
  // This conversion has no failure to check, unlike the OpenAI image one; `neutral` must not be
  // used after it.
  const auto request = open_ai::speech_request_from_api_request(std::move(neutral));
  XLOG_TRACE_T(kOpenAiTarget, "request={:?}", request);
  auto built = outgoing::build(Method::POST, outgoing::url(provider.api_base(), "/v1/audio/speech"),
                               {outgoing::json(), outgoing::bearer(key.view())},
                               http_client::AsyncBody(xstd::json::to_string(request)));
  auto sending = outgoing::send_built(provider.http_client(), std::move(built));
  auto reply = co_await std::move(sending);
  XCO_TRY(reply);
  // Goes straight to the byte reader, without the image type check of bytes_reply, which would
  // refuse an audio content type. A failed status still becomes the service's error here.
  auto reading = bytes_response_from_http_response(std::move(*reply));
  auto bytes = co_await std::move(reading);
  XCO_TRY(bytes);
  // The audio body is still unread at this point, so whoever receives the response reads it.
  co_return std::move(*bytes).into_audio_response();
}

}  // namespace ai::provider
