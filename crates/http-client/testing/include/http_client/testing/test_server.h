#pragma once

// A local HTTP/1.1 server for the client's wire tests. It listens on
// 127.0.0.1 (or another loopback address) at a free port the system picks, answers each request from a
// table of scripted replies keyed by method and path, and records what it
// received, so a test can check what went over the wire.
//
//   TestServer server;
//   server.route("POST", "/v1/responses", Reply::event_stream(split_randomly(events, seed)));
//   ... the client posts to server.url("/v1/responses") ...
//   ASSERT_TRUE(server.wait_for_requests(1));
//   EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer test-key");
//
// Rules:
// - Loopback only: nothing outside this machine can connect.
// - A route matches the method and the path without its query. A request no
//   route matches gets a 404 and is recorded all the same.
// - Bodies go out byte for byte as scripted: the server never compresses,
//   whatever the client accepts.
// - Each connection is served on its own thread and kept alive until the
//   client closes it, so a held reply never starves other requests and a
//   client may reuse one connection for as many requests as it likes.
//   Hundreds of clients may connect at the same moment: none of them has to
//   try again.
// - The waiting helpers take a bound that only guards against a hang; they
//   return false when it passes. Nothing here measures speed.
//
// The TestServer owns its listening socket, its connections and their
// threads. Destroying it stops everything: held replies are abandoned, open
// connections closed, threads joined. Gates given to replies may outlive it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/testing/byte_cuts.h"
#include "http_client/testing/recorded_request.h"
#include "http_client/testing/reply.h"

namespace http_client::testing {

class TestServer {
 public:
  static constexpr std::chrono::milliseconds kGenerousWait{10'000};

  // Starts listening on `host`, an IPv4 loopback address ("127.0.0.2" lets a
  // test tell two machines apart); stops the program when `host` is not one
  // or no port can be had.
  explicit TestServer(std::string host = "127.0.0.1");
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // "127.0.0.1", or the host it was given.
  const std::string& host() const;
  int port() const;
  // "http://<host>:<port>" followed by `path_and_query`.
  std::string url(std::string_view path_and_query) const;

  // Scripts the reply to `method` on `path`; a later call for the same pair
  // replaces it for the requests that follow.
  void route(std::string method, std::string path, Reply reply);
  // Routes GET <prefix>/1 to <prefix>/<hops> as a chain of 302 redirects, each
  // to the next hop's URL and the last to `destination`. Returns the URL of
  // the first hop (`destination` itself when hops is 0); a client that
  // follows n redirects reaches `destination` only when n >= hops.
  std::string redirect_chain(std::string_view prefix, std::size_t hops, std::string destination);

  // The requests received so far, in the order they were complete.
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Connections accepted since the start.
  std::size_t connection_count() const;
  // Replies cut short because the client went away: it closed the connection
  // (or only its sending side) while a streamed reply was being sent, paused
  // or held, or while the head was held.
  std::size_t disconnect_count() const;

  // Wait until the count reaches `count`; false when `bound` passes first.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds bound = kGenerousWait) const;
  bool wait_for_disconnects(std::size_t count, std::chrono::milliseconds bound = kGenerousWait) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace http_client::testing
