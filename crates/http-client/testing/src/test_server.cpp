/*
 * Runs a loopback HTTP server for the lifetime of one object. Construction binds a port, starts a
 * listening thread and returns once the server is running, so a test can connect at once. Routes
 * and records live in the shared state, to which the public methods forward. Destruction stops the
 * state and the server, then joins the listener.
 */
#include "http_client/testing/test_server.h"

#include <atomic>
#include <thread>

#include <fmt/core.h>

#include "http_client/ip_address.h"
#include "loopback_server.h"
#include "server_state.h"
#include "xlog/fatal.h"

namespace http_client::testing {

class TestServer::Impl {
 public:
  explicit Impl(std::string host) : host_(std::move(host)), server_(state_) {
    const auto address = IpAddress::parse(host_);
    // Being limited to IPv4 also lets url() insert the host as it is, without the brackets an IPv6
    // address needs.
    if (!address || address->family() != IpAddress::Family::V4 || !address->is_loopback()) xlog::fatal("the test server listens on loopback addresses only");
    port_ = server_.bind_to_free_port(host_);
    if (port_ <= 0) xlog::fatal("the test server found no free port on its loopback address");
    // The port is bound before this thread starts, so port_ is fixed by then. listen_after_bind
    // blocks until the server is stopped.
    listener_ = std::thread([this] {
      server_.listen_after_bind();
      listener_returned_ = true;
    });
    // httplib's stop() only works on a server that has begun listening.
    while (!server_.is_running()) {
      // If listening fails, is_running() may never turn true; without this flag the loop would
      // spin forever.
      if (listener_returned_) xlog::fatal("the test server stopped listening at once");
      std::this_thread::yield();
    }
  }

  ~Impl() {
    // Must come before the join: the listener returns only after the connection threads end, and
    // they may be blocked in reads without a time limit or held on a gate until the state stops.
    state_.stop();
    server_.stop();
    listener_.join();
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  const std::string host_;
  // Declared before server_, which keeps a reference to it, so it is built first and destroyed
  // last.
  ServerState state_;
  LoopbackServer server_;
  int port_ = 0;
  std::atomic<bool> listener_returned_{false};
  std::thread listener_;
};

TestServer::TestServer(std::string host) : impl_(std::make_unique<Impl>(std::move(host))) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
TestServer::~TestServer() = default;

const std::string& TestServer::host() const { return impl_->host_; }

int TestServer::port() const { return impl_->port_; }

std::string TestServer::url(std::string_view path_and_query) const {
  return fmt::format("http://{}:{}{}", impl_->host_, impl_->port_, path_and_query);
}

void TestServer::route(std::string method, std::string path, Reply reply) {
  impl_->state_.route(std::move(method), std::move(path), std::move(reply));
}

std::string TestServer::redirect_chain(std::string_view prefix, std::size_t hops, std::string destination) {
  // With no hops, no route is added and the caller goes straight to the destination.
  if (hops == 0) return destination;
  const auto hop_path = [&](std::size_t hop) { return fmt::format("{}/{}", prefix, hop); };
  for (std::size_t hop = 1; hop <= hops; ++hop) {
    // For prefix "/r" and 2 hops, /r/1 redirects to the full URL of /r/2, and /r/2 to the
    // destination; the URL of /r/1 is returned. The routes answer GET only and replace any already
    // scripted on those paths.
    std::string next = hop == hops ? destination : url(hop_path(hop + 1));
    route("GET", hop_path(hop), Reply::redirect(std::move(next)));
  }
  return url(hop_path(1));
}

std::vector<RecordedRequest> TestServer::requests() const { return impl_->state_.requests(); }

std::size_t TestServer::request_count() const { return impl_->state_.request_count(); }

std::size_t TestServer::connection_count() const { return impl_->state_.connection_count(); }

std::size_t TestServer::disconnect_count() const { return impl_->state_.disconnect_count(); }

bool TestServer::wait_for_requests(std::size_t count, std::chrono::milliseconds bound) const {
  return impl_->state_.wait_for_requests(count, bound);
}

bool TestServer::wait_for_disconnects(std::size_t count, std::chrono::milliseconds bound) const {
  return impl_->state_.wait_for_disconnects(count, bound);
}

}  // namespace http_client::testing
