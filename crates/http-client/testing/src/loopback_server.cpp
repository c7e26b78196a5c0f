#include "loopback_server.h"

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <thread>
#include <utility>

#include "connection.h"
#include "reply_player.h"
#include "request_body.h"
#include "server_state.h"
#include "xlog/xlog.h"

namespace http_client::testing {
namespace {

// httplib's own pool has a fixed number of threads, each kept busy by an idle
// kept-alive connection; here every connection gets a thread of its own.
class ThreadPerConnection final : public httplib::TaskQueue {
 public:
  // Called by the listening thread only.
  void enqueue(std::function<void()> job) override {
    std::erase_if(workers_, [](Worker& worker) {
      if (!worker.finished) return false;
      worker.thread.join();
      return true;
    });
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([job = std::move(job), &finished = worker.finished] {
      job();
      finished = true;
    });
  }

  void shutdown() override {
    for (Worker& worker : workers_) worker.thread.join();
    workers_.clear();
  }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
  };
  // A list, so a running thread's flag never moves.
  std::list<Worker> workers_;
};

// Fields httplib adds to every parsed request; the client never sent them.
bool added_by_httplib(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

}  // namespace

LoopbackServer::LoopbackServer(ServerState& state) : state_(state) {
  // httplib owns what this returns.
  new_task_queue = [] { return std::make_unique<ThreadPerConnection>().release(); };
  // The listening socket is bound to a port of its own, shared with nobody,
  // so it needs no options; it is only remembered.
  set_socket_options([this](socket_t socket) { listening_socket_ = socket; });
  // Only announced in the Keep-Alive header: connections stay open until the
  // client closes them or the server stops, whatever the count.
  set_keep_alive_max_count(std::numeric_limits<int>::max());
  set_keep_alive_timeout(3600);
  set_pre_routing_handler(
      [this](const httplib::Request& head, httplib::Response& response) { return answer(head, response); });
}

int LoopbackServer::bind_to_free_port(const std::string& host) {
  const int port = bind_to_any_port(host);
  // httplib listens with a backlog of 5 connections: a burst of a few
  // hundred clients would wait for seconds on retried connection requests.
  // Listening again only sets a new backlog (the system caps it).
  if (port > 0 && ::listen(listening_socket_, SOMAXCONN) != 0) return -1;
  return port;
}

bool LoopbackServer::process_and_close_socket(socket_t socket) {
  Connection connection(socket);
  const ServerState::Admission admission = state_.admit(connection);
  if (!admission) return false;
  XLOG_DEBUG("test_server connection, id={}, peer_port={}", connection.id(), connection.peer_port());

  const std::function<void(httplib::Request&)> setup = [&](httplib::Request& head) {
    begin_request(connection, head);
  };
  for (;;) {
    bool client_asked_to_close = false;
    const bool served = process_request(connection, /*close_connection=*/false, client_asked_to_close, setup);
    if (!served || client_asked_to_close || connection.broken() || state_.stopping()) break;
  }
  return true;
}

// Runs once the head is parsed, before httplib acts on it.
void LoopbackServer::begin_request(Connection& connection, httplib::Request& head) {
  RecordedRequest request;
  request.method = head.method;
  request.target = head.target;
  request.connection = connection.id();
  for (const auto& [name, value] : head.headers) {
    if (!added_by_httplib(name)) request.headers.push_back(Header{name, value});
  }
  connection.begin_request(std::move(request));
  // Without this httplib would compress text replies for a client that
  // accepts gzip, merging streamed chunks; the record above keeps the field.
  head.headers.erase("Accept-Encoding");
}

// Runs for every request before httplib's routing, which is never reached.
httplib::Server::HandlerResponse LoopbackServer::answer(const httplib::Request& head, httplib::Response& response) {
  Connection* connection = state_.find(head.remote_addr, head.remote_port);
  std::optional<RecordedRequest> request = connection ? connection->take_request() : std::nullopt;
  if (!request) {
    XLOG_ERROR("test_server request on an unknown connection, peer_port={}", head.remote_port);
    response.status = 500;
    return HandlerResponse::Handled;
  }
  if (!read_request_body(*connection, head, *request)) {
    XLOG_DEBUG("test_server incomplete request, method={}, target={}", request->method, request->target);
    connection->break_off();
    response.status = 400;
    return HandlerResponse::Handled;
  }
  XLOG_DEBUG("test_server request, method={}, target={}, body_bytes={}", request->method, request->target,
             request->body.size());

  const Reply reply = state_.reply_for(request->method, request->path());
  state_.record(std::move(*request));
  play_reply(reply, *connection, state_, response);
  return HandlerResponse::Handled;
}

}  // namespace http_client::testing
