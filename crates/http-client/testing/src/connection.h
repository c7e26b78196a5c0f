#pragma once

// One accepted connection: its socket as the byte stream httplib reads
// requests from and writes replies to, and the request being served, kept
// between the two moments httplib lets the server see it (the head is taken
// before httplib acts on it, the body is read when the reply is chosen).
//
// Owned by the thread that serves it, which alone reads and writes. The only
// call made from elsewhere is interrupt(), when the server stops.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>

#include "http_client/testing/recorded_request.h"

namespace http_client::testing {

class Connection final : public httplib::Stream {
 public:
  // Takes ownership of the accepted socket.
  explicit Connection(int socket);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // httplib::Stream. Reads and writes block without a time limit: a client
  // that stalls is ended by the test (or by interrupt()), never by the server.
  bool is_readable() const override;
  // False once the client has closed its end.
  bool is_writable() const override;
  ssize_t read(char* into, size_t size) override;
  ssize_t write(const char* bytes, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return socket_; }

  const std::string& peer_address() const { return peer_address_; }
  int peer_port() const { return peer_port_; }
  std::uint64_t id() const { return id_; }
  void set_id(std::uint64_t id) { id_ = id; }

  // The client has closed its end, or the socket failed.
  bool peer_closed() const;
  // Wakes a blocked read or write and fails every later one.
  void interrupt();
  // Closes the connection once the current exchange is over.
  void break_off() { broken_ = true; }
  bool broken() const { return broken_; }

  void begin_request(RecordedRequest head) { request_ = std::move(head); }
  // The request begun last; empty when none is pending.
  std::optional<RecordedRequest> take_request();

 private:
  ssize_t receive(char* into, size_t size);

  int socket_;
  std::string peer_address_;
  int peer_port_ = -1;
  std::uint64_t id_ = 0;
  bool broken_ = false;
  std::optional<RecordedRequest> request_;
  // httplib reads request heads one byte at a time.
  std::array<char, 4096> buffer_{};
  std::size_t buffered_begin_ = 0;
  std::size_t buffered_end_ = 0;
};

}  // namespace http_client::testing
