#pragma once

// httplib's server with the connection handling taken over: httplib still
// accepts connections, parses request heads and writes replies, while this
// class serves each connection on its own thread, for as long as the client
// keeps it, over a stream it owns (so it can count connections, read request
// bodies as they arrive and notice a client that leaves), and answers every
// request from the scripted routes.

#include <httplib.h>

#include <string>

namespace http_client::testing {

class Connection;
class ServerState;

class LoopbackServer final : public httplib::Server {
 public:
  explicit LoopbackServer(ServerState& state);

  // Binds to a port of `host` that the system picks and makes room for a
  // burst of connections: the port, or -1 when there is none.
  int bind_to_free_port(const std::string& host);

 private:
  // Overrides httplib's per-connection work, which runs on a task-queue thread.
  bool process_and_close_socket(socket_t socket) override;
  void begin_request(Connection& connection, httplib::Request& head);
  HandlerResponse answer(const httplib::Request& head, httplib::Response& response);

  ServerState& state_;
  socket_t listening_socket_ = INVALID_SOCKET;
};

}  // namespace http_client::testing
