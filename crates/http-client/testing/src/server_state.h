#pragma once

// What the connection threads of one test server share with the test: the
// route table, the record of what arrived, the live connections and the stop
// flag. Every member is guarded by one mutex; waiters sleep on one condition
// that every change signals.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_client/testing/recorded_request.h"
#include "http_client/testing/reply.h"

namespace http_client::testing {

class Connection;

class ServerState {
 public:
  // A connection's place in the live set, given up when this is destroyed
  // (before the connection closes its socket, so stop() never touches a
  // reused descriptor).
  class Admission {
   public:
    Admission() = default;
    Admission(ServerState& state, Connection& connection) : state_(&state), connection_(&connection) {}
    Admission(Admission&& other) noexcept
        : state_(std::exchange(other.state_, nullptr)), connection_(other.connection_) {}
    Admission& operator=(Admission&&) = delete;
    ~Admission();

    explicit operator bool() const { return state_ != nullptr; }

   private:
    ServerState* state_ = nullptr;
    Connection* connection_ = nullptr;
  };

  // Counts the connection and gives it its id; an empty admission once the
  // server is stopping.
  Admission admit(Connection& connection);
  // The live connection with that peer. Only the connection's own thread may
  // use the result, as it alone can end the connection.
  Connection* find(const std::string& peer_address, int peer_port) const;

  void route(std::string method, std::string path, Reply reply);
  // The reply scripted for the request; a 404 when no route matches.
  Reply reply_for(std::string_view method, std::string_view path) const;

  void record(RecordedRequest request);
  void record_disconnect();

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  std::size_t connection_count() const;
  std::size_t disconnect_count() const;
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds bound) const;
  bool wait_for_disconnects(std::size_t count, std::chrono::milliseconds bound) const;

  // Refuses new connections and interrupts the live ones; held replies see
  // stopping() and give up.
  void stop();
  bool stopping() const { return stopping_.load(); }

 private:
  void leave(Connection& connection);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::atomic<bool> stopping_{false};
  std::map<std::pair<std::string, std::string>, Reply> routes_;
  std::map<std::pair<std::string, int>, Connection*> live_;
  std::uint64_t connections_ = 0;
  std::vector<RecordedRequest> requests_;
  std::size_t disconnects_ = 0;
};

}  // namespace http_client::testing
