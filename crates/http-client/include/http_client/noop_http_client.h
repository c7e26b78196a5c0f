#pragma once

// The client the application holds until start-up installs the real one:
// every request fails with "http client is not provided".

#include "http_client/http_client.h"

namespace http_client {

class NoopHttpClient final : public HttpClient {
 public:
  std::string_view type_name() const override { return "http_client::noop_http_client::NoopHttpClient"; }
  std::optional<HeaderValue> user_agent() const override { return std::nullopt; }
  ResponseFuture send(Request request) const override;
  std::optional<Uri> proxy() const override { return std::nullopt; }
};

}  // namespace http_client
