#pragma once

#include <httplib.h>

#include "http_client/testing/recorded_request.h"

namespace http_client::testing {

// Reads the body that follows `head` off `stream` into `request`: chunked
// uploads chunk by chunk (recording each chunk's size), others by their
// Content-Length. False when the stream ends or the framing is broken before
// the body is complete.
bool read_request_body(httplib::Stream& stream, const httplib::Request& head, RecordedRequest& request);

}  // namespace http_client::testing
