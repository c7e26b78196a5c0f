#pragma once

// The network exchanges behind Provider's request operations, one per kind,
// each given its own copy of the provider (chat_exchange.cpp, image_exchange.cpp,
// models_exchange.cpp). Provider calls them only for a
// member that supports the kind; they decide by member what to send.

#include <vector>

#include "ai/api/model.h"
#include "ai/api/request.h"
#include "ai/api/response.h"
#include "ai/provider/provider.h"
#include "ai/provider/response_stream.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace ai::provider {

// An updatable member's model list, from its server.
zuda::future::Future<xstd::Result<std::vector<api::Model>>> exchange_models(Provider provider);
zuda::future::Future<xstd::Result<ResponseStream>> exchange_stream_language(Provider provider, api::Request request);
zuda::future::Future<xstd::Result<api::Response>> exchange_image(Provider provider, api::ImageRequest request);
zuda::future::Future<xstd::Result<api::AudioResponse>> exchange_audio(Provider provider, api::AudioRequest request);

}  // namespace ai::provider
