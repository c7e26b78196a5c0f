#pragma once

// The application's HTTP client. The program entry installs one at start-up
// as an application global, the way xruntime::init installs the runtime, and
// code that sends asks the application for it:
//
//   http_client::init(app, std::make_shared<stream_http_client::StreamHttpClient>(...));
//   auto reply = co_await http_client::of(app)->get(url);
//
// The framework itself knows nothing of HTTP; this is the one place where the
// client and the application meet. Main thread only, like every global.

#include <memory>

#include "http_client/http_client.h"
#include "xlog/location.h"
#include "zuda/Forward.h"

namespace http_client {

// Installs `client` as the application's HTTP client, replacing any earlier
// one, and the image fetcher over it, which runs its fetches on the
// application's runtime: call it after xruntime::init (it stops the program
// with "no global of type xruntime::runtime::Runtime exists" otherwise).
void init(zuda::App& app, std::shared_ptr<HttpClient> client);

// The application's HTTP client; long-lived users keep a copy of the
// pointer. Stops the program with "no global of type
// http_client::GlobalHttpClient exists", naming the caller, when none was
// installed.
const std::shared_ptr<HttpClient>& of(const zuda::App& app, xlog::Location caller = xlog::Location::current());

}  // namespace http_client
