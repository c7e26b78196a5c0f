/*
 * Checks a provider's abilities before a request reaches its exchange. A refusal comes back as a
 * future holding the error, so a caller awaits it just as it awaits a failed exchange. Model lists
 * differ: a member whose list cannot be updated answers with models() and no error.
 */
#include <string_view>
#include <utility>

#include "ai/provider/provider.h"
#include "provider/exchange.h"

// Provider's request operations: the kinds a member does not support fail
// here, before anything is sent; the others go to their exchange.

namespace ai::provider {
namespace {

// Takes the result by value, so it lives in the coroutine's own frame until the future is awaited.
template <typename T>
zuda::future::Future<xstd::Result<T>> ready(xstd::Result<T> result) {
  co_return result;
}

// "<name> does not support <kind>".
template <typename T>
zuda::future::Future<xstd::Result<T>> unsupported(const Provider& provider, std::string_view kind) {
  // Not a coroutine itself: the message is formatted before returning, so the future keeps no
  // reference to `provider` or `kind`.
  return ready<T>(xstd::fail("{} does not support {}", provider.descriptor().name, kind));
}

}  // namespace

zuda::future::Future<xstd::Result<std::vector<api::Model>>> Provider::request_models() const {
  if (!are_models_updatable()) return ready<std::vector<api::Model>>(models());
  return exchange_models(*this);
}

zuda::future::Future<xstd::Result<ResponseStream>> Provider::request_stream_language(api::Request request) const {
  if (!descriptor().capabilities.stream_language) return unsupported<ResponseStream>(*this, "stream language request");
  return exchange_stream_language(*this, std::move(request));
}

zuda::future::Future<xstd::Result<api::Response>> Provider::request_image(api::ImageRequest request) const {
  if (!descriptor().capabilities.image) return unsupported<api::Response>(*this, "image request");
  return exchange_image(*this, std::move(request));
}

zuda::future::Future<xstd::Result<api::AudioResponse>> Provider::request_audio(api::AudioRequest request) const {
  if (!descriptor().capabilities.speech) return unsupported<api::AudioResponse>(*this, "speech request");
  return exchange_audio(*this, std::move(request));
}

}  // namespace ai::provider
