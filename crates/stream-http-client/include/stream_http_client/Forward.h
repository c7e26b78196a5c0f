#pragma once

// Forward declarations of the streaming client's types, for headers that only
// name them.

namespace stream_http_client {

class StreamHttpClient;  // the HttpClient that streams bodies, over libcurl on the async runtime

}  // namespace stream_http_client
