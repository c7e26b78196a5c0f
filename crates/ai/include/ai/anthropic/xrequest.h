#pragma once

// The pending send of an Anthropic Messages request: everything the send
// needs, gathered, and nothing done yet. The dispatch awaits it: it posts the
// request and reads the reply stream (provider/dispatch).
//
//   auto send = anthropic::xrequest::request(std::move(request), provider.api_key(), provider.api_base(),
//                                            provider.http_client());
//
// It holds its own copies (shared texts, the shared client), so it may
// outlive the provider value it was taken from.

#include <memory>
#include <optional>
#include <utility>

#include "ai/anthropic/request.h"
#include "http_client/http_client.h"
#include "xstd/shared_string.h"

namespace ai::anthropic::xrequest {

struct PendingSend {
  Request request;
  // None when the user set no key: the send then fails before anything goes out.
  std::optional<xstd::SharedString> api_key;
  xstd::SharedString api_base;
  std::shared_ptr<http_client::HttpClient> http_client;
};

inline PendingSend request(Request request, std::optional<xstd::SharedString> api_key, xstd::SharedString api_base,
                           std::shared_ptr<http_client::HttpClient> http_client) {
  return PendingSend{std::move(request), std::move(api_key), std::move(api_base), std::move(http_client)};
}

}  // namespace ai::anthropic::xrequest
