#pragma once

// HttpAssetFetcher: the framework's image fetches (zuda/asset/http_fetcher.h)
// over an HttpClient: a GET with an empty body that follows redirects, the
// status with its standard reason phrase, and the body read to its end, or
// an error as soon as it passes the limit. http_client::init installs one
// over the client it installs.

#include <memory>

#include "http_client/http_client.h"
#include "zuda/asset/http_fetcher.h"

namespace http_client {

class HttpAssetFetcher final : public zuda::asset::HttpFetcher {
 public:
  explicit HttpAssetFetcher(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

  zuda::future::Future<xstd::Result<zuda::asset::FetchedResponse>> get(std::string uri,
                                                                       std::size_t body_limit) override;

 private:
  std::shared_ptr<HttpClient> client_;
};

}  // namespace http_client
