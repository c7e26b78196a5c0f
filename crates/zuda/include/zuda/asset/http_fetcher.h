#pragma once

// HttpFetcher: how the framework fetches images by web address. The HTTP
// client sits above the framework, so the program installs an adapter over
// it (App::set_http_fetcher); until then every fetch fails. A fetch is a GET
// that follows redirects and reads the whole body, stopping with an error
// once the body passes `body_limit` bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xstd/error.h"
#include "zuda/future/future.h"

namespace zuda::asset {

struct FetchedResponse {
  std::uint16_t status = 0;
  std::string reason;  // the status's standard reason phrase
  // The body, or why reading it failed (a read error, the body limit).
  xstd::Result<std::vector<std::uint8_t>> body;
};

class HttpFetcher {
 public:
  virtual ~HttpFetcher() = default;
  // Fails when no response came.
  virtual future::Future<xstd::Result<FetchedResponse>> get(std::string uri, std::size_t body_limit) = 0;
};

// The fetcher before the program installs one.
class NoHttpFetcher final : public HttpFetcher {
 public:
  future::Future<xstd::Result<FetchedResponse>> get(std::string uri, std::size_t body_limit) override;
};

}  // namespace zuda::asset
