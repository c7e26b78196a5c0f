#pragma once

// Forward declarations of the HTTP layer's types, for headers that only name
// them (http_client/http_client.h brings in the body, the futures and the
// request and reply types).

namespace xstd {
class Uri;
}  // namespace xstd

namespace http_client {

class HttpClient;      // sends requests: the one door every exchange goes through
class NoopHttpClient;  // the client before start-up installs one: every request fails
struct Request;        // what a client sends: method, URI, fields, extensions, body
struct Response;       // what a server answered: status, fields, streaming body
class AsyncBody;       // a request's or a reply's body: empty, bytes or a reader
class AsyncRead;       // a source of body bytes read as they arrive
class Bytes;           // immutable bytes shared by reference count
class HeaderName;      // a checked header field name
class HeaderValue;     // a checked header field value, possibly secret
class HeaderMap;       // the header fields of a request or a reply
class Method;          // a request method
enum class Version;    // the HTTP version of a request or a reply
using Uri = xstd::Uri;  // a checked absolute or origin-relative URI (xstd/uri.h)
class RedirectPolicy;  // how many redirects a request follows

}  // namespace http_client
