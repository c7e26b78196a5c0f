#include "http_client/noop_http_client.h"

namespace http_client {

// The request is dropped unsent when the call returns.
ResponseFuture NoopHttpClient::send(Request) const {
  return failed_response(xstd::Error("http client is not provided"));
}

}  // namespace http_client
