/*
 * Wraps one accepted socket as the byte stream on which the test server reads requests and writes
 * replies. Reads go through a small buffer, while writes go straight to the socket. Calls block
 * without a time limit, so a waiting read ends only on data, a hang-up, an error or interrupt. The
 * object owns the socket: interrupt merely shuts it down, and the destructor closes it.
 */
#include "connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace http_client::testing {
namespace {

// For any other address family the ip becomes empty and the port keeps its old value.
void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size());
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size());
    port = ntohs(v6.sin6_port);
  }
  ip = text.data();
}

}  // namespace

Connection::Connection(int socket) : socket_(socket) {
  // Every chunk of a streamed reply must leave at once, not wait for an
  // acknowledgement of the previous one.
  const int on = 1;
  ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // httplib gives accepted sockets its own read and write time limits; this
  // server has none (see read and write).
  const timeval none{};
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
  ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);

  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // The peer's address is looked up once, here, because getpeername can fail after the client has
  // disconnected.
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    address_of(peer, peer_address_, peer_port_);
  }
}

Connection::~Connection() {
  ::shutdown(socket_, SHUT_RDWR);
  ::close(socket_);
}

bool Connection::is_readable() const {
  // Bytes already moved into the buffer are invisible to poll, so without this check a request
  // waiting there could block forever.
  if (buffered_begin_ < buffered_end_) return true;
  pollfd watch{.fd = socket_, .events = POLLIN, .revents = 0};
  int ready = 0;
  do {
    ready = ::poll(&watch, 1, -1);
  } while (ready < 0 && errno == EINTR);
  // A hang-up or socket error also counts as readable; the following read then reports it.
  return ready > 0;
}

// Tells whether the client is still there, not whether the send buffer has room; a write may still
// block.
bool Connection::is_writable() const { return !peer_closed(); }

ssize_t Connection::read(char* into, size_t size) {
  // The socket is touched only when the buffer is empty, which keeps bytes in order. With 10 bytes
  // left, a read of 4096 returns those 10 at once.
  if (buffered_begin_ == buffered_end_) {
    // A request at least as large as the buffer skips it and saves a copy.
    if (size >= buffer_.size()) return receive(into, size);
    const ssize_t received = receive(buffer_.data(), buffer_.size());
    // Zero (end of stream) and errors pass through with the buffer still empty.
    if (received <= 0) return received;
    buffered_begin_ = 0;
    buffered_end_ = static_cast<std::size_t>(received);
  }
  const std::size_t count = std::min(size, buffered_end_ - buffered_begin_);
  std::memcpy(into, buffer_.data() + buffered_begin_, count);
  buffered_begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t Connection::receive(char* into, size_t size) {
  ssize_t received = 0;
  do {
    received = ::recv(socket_, into, size, 0);
  } while (received < 0 && errno == EINTR);
  return received;
}

// May send fewer bytes than asked; the caller has to continue from the returned count.
ssize_t Connection::write(const char* bytes, size_t size) {
  ssize_t sent = 0;
  do {
    // MSG_NOSIGNAL: a client that has gone away fails the write instead of
    // raising SIGPIPE in the test process.
    sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = peer_address_;
  port = peer_port_;
}

// If getsockname fails, both outputs keep the values the caller passed in.
void Connection::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) == 0) address_of(local, ip, port);
}

bool Connection::peer_closed() const {
  pollfd watch{.fd = socket_, .events = POLLIN | POLLRDHUP, .revents = 0};
  // The zero timeout makes this a snapshot that never waits; no event, or a failed poll, counts as
  // still connected.
  if (::poll(&watch, 1, 0) <= 0) return false;
  // POLLRDHUP also fires when the client closes only its sending side, so that counts as gone even
  // if it could still receive.
  if ((watch.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  // Readable without a hang-up: either more request bytes or the end of the stream.
  char byte = 0;
  // Peeking leaves the byte in place for the next read, and MSG_DONTWAIT keeps the check from
  // blocking.
  const ssize_t peeked = ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Wakes a thread blocked in poll, recv or send on this socket. The descriptor stays open, so its
// number cannot be reused while that thread still holds it.
void Connection::interrupt() { ::shutdown(socket_, SHUT_RDWR); }

// The exchange empties the slot, so a second call gives nullopt; a plain move would leave the
// optional engaged with a moved-from request.
std::optional<RecordedRequest> Connection::take_request() { return std::exchange(request_, std::nullopt); }

}  // namespace http_client::testing
