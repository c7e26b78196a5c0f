/*
 * Holds what connection threads and the test's threads exchange. A connection is admitted, found
 * again by its peer address for each request, and removed when its Admission is destroyed.
 * Requests and disconnects are added under the mutex and then signalled, which lets the waiting
 * calls recheck their counts. Getters return copies, so callers hold no reference into guarded
 * data.
 */
#include "server_state.h"

#include <fmt/core.h>

#include "connection.h"

namespace http_client::testing {

ServerState::Admission::~Admission() {
  // An empty or moved-from admission has a null state_, so a connection leaves the live set once.
  if (state_ != nullptr) state_->leave(*connection_);
}

ServerState::Admission ServerState::admit(Connection& connection) {
  {
    std::lock_guard lock(mutex_);
    // Checked under the mutex that stop() holds while it sets the flag and walks live_: a
    // connection is either refused here or already listed to be interrupted. Ids start at 1.
    if (stopping_) return {};
    connection.set_id(++connections_);
    live_[{connection.peer_address(), connection.peer_port()}] = &connection;
  }
  changed_.notify_all();
  return Admission(*this, connection);
}

void ServerState::leave(Connection& connection) {
  // Waits for a running stop() to finish its walk, so the connection is not destroyed while being
  // interrupted.
  std::lock_guard lock(mutex_);
  live_.erase({connection.peer_address(), connection.peer_port()});
}

Connection* ServerState::find(const std::string& peer_address, int peer_port) const {
  std::lock_guard lock(mutex_);
  const auto found = live_.find({peer_address, peer_port});
  return found == live_.end() ? nullptr : found->second;
}

void ServerState::route(std::string method, std::string path, Reply reply) {
  std::lock_guard lock(mutex_);
  // Scripting the same method and path again replaces the earlier reply.
  routes_.insert_or_assign({std::move(method), std::move(path)}, std::move(reply));
}

Reply ServerState::reply_for(std::string_view method, std::string_view path) const {
  {
    std::lock_guard lock(mutex_);
    const auto found = routes_.find(std::pair{std::string(method), std::string(path)});
    // Returns a copy, so a later route() cannot change a reply that is being played.
    if (found != routes_.end()) return found->second;
  }
  return Reply::text(404, fmt::format("no route for {} {}\n", method, path));
}

// Called once the body is read but before the reply is played, so a waiter may wake before the
// client has its answer.
void ServerState::record(RecordedRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  changed_.notify_all();
}

void ServerState::record_disconnect() {
  {
    std::lock_guard lock(mutex_);
    ++disconnects_;
  }
  changed_.notify_all();
}

std::vector<RecordedRequest> ServerState::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t ServerState::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::size_t ServerState::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::size_t ServerState::disconnect_count() const {
  std::lock_guard lock(mutex_);
  return disconnects_;
}

bool ServerState::wait_for_requests(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  // Returns at once if enough have already arrived; false means the bound passed first. The count
  // covers the server's whole life, not just this wait.
  return changed_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

bool ServerState::wait_for_disconnects(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return disconnects_ >= count; });
}

void ServerState::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set before the interrupts, so a thread woken by one already sees that the server is
    // stopping.
    stopping_ = true;
    for (const auto& [peer, connection] : live_) connection->interrupt();
  }
  changed_.notify_all();
}

}  // namespace http_client::testing
