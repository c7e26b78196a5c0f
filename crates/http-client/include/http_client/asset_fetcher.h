#pragma once

// HttpAssetFetcher: the framework's image fetches (zuda/asset/http_fetcher.h)
// over an HttpClient: a GET with an empty body that follows redirects, the
// status with its standard reason phrase, and the body read to its end, or
// an error as soon as it passes the limit. http_client::init installs one
// over the client it installs.
//
// The framework awaits a fetch from its background pool; the exchange and
// the body read run as one task on the application's async runtime, where
// network work belongs. Dropping the fetch aborts that task; a runtime that
// shut down fails it with xruntime::kTaskCancelled.

#include <memory>

#include "http_client/http_client.h"
#include "xruntime/runtime.h"
#include "zuda/asset/http_fetcher.h"

namespace http_client {

class HttpAssetFetcher final : public zuda::asset::HttpFetcher {
 public:
  HttpAssetFetcher(std::shared_ptr<HttpClient> client, xruntime::Handle runtime)
      : client_(std::move(client)), runtime_(std::move(runtime)) {}

  zuda::future::Future<xstd::Result<zuda::asset::FetchedResponse>> get(std::string uri,
                                                                       std::size_t body_limit) override;

 private:
  std::shared_ptr<HttpClient> client_;
  xruntime::Handle runtime_;
};

}  // namespace http_client
