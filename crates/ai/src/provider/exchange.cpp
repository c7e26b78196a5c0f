#include "provider/exchange.h"

#include <utility>

// No member talks to its server yet: each exchange fails, naming the
// provider, and sends nothing.

namespace ai::provider {
namespace {

std::unexpected<xstd::Error> not_connected(const Provider& provider) {
  return xstd::fail("{} cannot reach its server in this build", provider.descriptor().name);
}

}  // namespace

zuda::future::Future<xstd::Result<std::vector<api::Model>>> exchange_models(Provider provider) {
  co_return not_connected(provider);
}

zuda::future::Future<xstd::Result<ResponseStream>> exchange_stream_language(Provider provider, api::Request) {
  co_return not_connected(provider);
}

zuda::future::Future<xstd::Result<api::Response>> exchange_image(Provider provider, api::ImageRequest) {
  co_return not_connected(provider);
}

zuda::future::Future<xstd::Result<api::AudioResponse>> exchange_audio(Provider provider, api::AudioRequest) {
  co_return not_connected(provider);
}

}  // namespace ai::provider
