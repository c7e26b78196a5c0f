/*
 * Checks the scripted HTTP server over real loopback connections. A route maps a method and path
 * to a Reply, whose steps the server plays while it records requests, connections and clients that
 * left; a Gate lets the test decide when a held step goes on. Ordinary exchanges use httplib's
 * client, and RawClient takes over where chunk framing, a half-finished reply or a lost connection
 * has to be seen. chunks_of decodes such raw replies and gives nullopt while the body is
 * unfinished.
 */
#include "http_client/testing/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

namespace http_client::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::Optional;

// An upper limit for waits and not a delay: a wait returns as soon as its condition holds, so a
// passing test does not spend this time.
constexpr std::chrono::milliseconds kBound = TestServer::kGenerousWait;

std::string joined(const std::vector<std::string>& pieces) {
  return std::accumulate(pieces.begin(), pieces.end(), std::string{});
}

// A client on a bare socket, for what httplib's client hides: reading a reply
// as it arrives, sending a body in pieces, leaving in the middle of a reply.
class RawClient {
 public:
  // A constructor cannot use ASSERT, so a failed connection is only kept in connected_ and the
  // test has to check connected() before it sends.
  explicit RawClient(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) { connected_ = connect_to(port); }
  // Only starts connecting, so that many clients can connect at once;
  // finish_connecting() waits for it.
  struct StartOnly {};
  // On a non-blocking socket connect returns before the handshake is done, so connected_ normally
  // stays false here until finish_connecting has run.
  RawClient(int port, StartOnly) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    connected_ = connect_to(port);
  }
  ~RawClient() { close(); }
  // Copying is ruled out because two objects would close the same descriptor.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }

  // Waits for a connection StartOnly began; true once it is up.
  bool finish_connecting(std::chrono::milliseconds bound = kBound) {
    if (!connected_) {
      pollfd watch{.fd = socket_, .events = POLLOUT, .revents = 0};
      int error = 0;
      socklen_t size = sizeof error;
      // Writability only says that the attempt has ended. SO_ERROR tells how: 0 means connected,
      // another value is the reason it failed.
      connected_ = ::poll(&watch, 1, static_cast<int>(bound.count())) == 1 &&
                   ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Back to blocking mode, since send treats any result that is not positive as a closed
    // connection, and a full buffer on a non-blocking socket would look like one.
    return connected_ && ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) & ~O_NONBLOCK) == 0;
  }

  // Segments this client had to send again, its connection request included:
  // each one cost it a retransmission timeout.
  std::uint32_t retransmissions() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    // When the count cannot be read, the largest value is returned, so a caller testing for 0 sees
    // a failure and not a perfect run.
    if (::getsockopt(socket_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return ~0u;
    return info.tcpi_total_retrans;
  }

  // One ::send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a write to a
  // closed connection return an error, where SIGPIPE would end the whole test process. The ASSERT
  // leaves this function only, not the test that called it.
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      ASSERT_GT(sent, 0) << "the server closed the connection";
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Reads until `done(received)` holds; false when the server closes the
  // connection or the bound passes first.
  bool read_until(const std::function<bool(std::string_view)>& done, std::chrono::milliseconds bound = kBound) {
    // The deadline is fixed once, so a server that keeps sending small pieces cannot extend the
    // wait.
    const auto until = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the first wait and against everything received since the
    // connection began, so text that arrived during an earlier call counts at once.
    while (!done(received_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      pollfd watch{.fd = socket_, .events = POLLIN, .revents = 0};
      // A timeout or an interrupted poll goes round again, and the check of the time left decides
      // whether to stop.
      if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) return done(received_);
      received_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // An empty needle is found at position 0 of any text, so that call returns true without reading.
  bool read_until(std::string_view needle, std::chrono::milliseconds bound = kBound) {
    return read_until([&](std::string_view text) { return text.find(needle) != std::string_view::npos; }, bound);
  }

  // True when the server closes the connection within the bound.
  bool read_to_end(std::chrono::milliseconds bound = kBound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      pollfd watch{.fd = socket_, .events = POLLIN, .revents = 0};
      // Waits in slices of 10 ms so that the deadline is looked at regularly while nothing
      // arrives.
      if (::poll(&watch, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
      // 0 is an orderly close and a negative result an error such as a reset; both count as the
      // connection being gone.
      if (got <= 0) return true;
      received_.append(buffer, static_cast<std::size_t>(got));
    }
    return false;
  }

  const std::string& received() const { return received_; }

  void close() {
    if (socket_ >= 0) ::close(socket_);
    // Marks the descriptor as given up, so that the destructor after an explicit close does not
    // close a number the system may have handed out again.
    socket_ = -1;
  }

 private:
  // Reports plain success or failure. For a StartOnly client false usually means that the
  // connection is still being made.
  bool connect_to(int port) const {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }

  // -1 once closed.
  int socket_;
  bool connected_ = false;
  // Everything read so far, reply heads and chunk framing included; it is never cleared.
  std::string received_;
};

// The chunks of a chunked reply body in `reply` (head included), as framed
// on the wire; nullopt until the closing zero-size chunk has arrived.
std::optional<std::vector<std::string>> chunks_of(std::string_view reply) {
  const std::size_t head_end = reply.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = reply.substr(head_end + 4);
  std::vector<std::string> chunks;
  for (;;) {
    const std::size_t line_end = rest.find("\r\n");
    if (line_end == std::string_view::npos) return std::nullopt;
    // The size is hexadecimal, and stoul stops at the first character that is no hex digit, which
    // skips a chunk extension after ";". For "9\r\ndata: 1\n\n\r\n" the size is 9, and 9 + 2 bytes
    // are then removed to reach the next size line.
    const std::size_t size = std::stoul(std::string(rest.substr(0, line_end)), nullptr, 16);
    rest.remove_prefix(line_end + 2);
    // The zero-size chunk is not enough: the empty line after it must have arrived too. Trailer
    // fields in its place give nullopt.
    if (size == 0) return rest.starts_with("\r\n") ? std::optional(chunks) : std::nullopt;
    // The two extra bytes are the line break that closes a chunk, so a chunk whose data is
    // complete but whose line break is still on its way counts as unfinished.
    if (rest.size() < size + 2) return std::nullopt;
    chunks.emplace_back(rest.substr(0, size));
    rest.remove_prefix(size + 2);
  }
}

// HTTP/1.1 without a Connection header leaves the connection open after the reply, so a close that
// a test sees is not one the request asked for.
std::string get_request(std::string_view target) {
  return fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", target);
}

TEST(ByteCuts, PiecesJoinBackIntoTheInput) {
  const std::string text = "data: {\"delta\":\"h\xC3\xA9llo\"}\r\n\r\ndata: [DONE]\r\n\r\n";

  // Offsets count from the start of the input, and each one begins a new piece: 3, 25 and 26 give
  // pieces of 3, 22 and 1 bytes and the rest. The last two cuts fall inside the "\r\n\r\n" after
  // the first event.
  EXPECT_THAT(split_at(text, {3, 25, 26}),
              ElementsAre(text.substr(0, 3), text.substr(3, 22), text.substr(25, 1), text.substr(26)));
  EXPECT_THAT(split_every("abcdefg", 3), ElementsAre("abc", "def", "g"));
  EXPECT_THAT(split_every("abcdef", 3), ElementsAre("abc", "def"));

  // The cuts depend on the seed, so the test checks what must hold for any of them: nothing lost,
  // and pieces of 1 to 5 bytes.
  for (const std::uint64_t seed : {0u, 1u, 42u, 1234567u}) {
    const auto pieces = split_randomly(text, seed, 5);
    EXPECT_EQ(joined(pieces), text) << "seed " << seed;
    for (const std::string& piece : pieces) {
      EXPECT_GE(piece.size(), 1u);
      EXPECT_LE(piece.size(), 5u);
    }
    EXPECT_EQ(pieces, split_randomly(text, seed, 5)) << "a seed always cuts the same way";
  }
  EXPECT_NE(split_randomly(text, 1, 8), split_randomly(text, 2, 8));

  // Empty input gives no pieces at all, not a single empty one.
  EXPECT_TRUE(split_at("", {}).empty());
  EXPECT_TRUE(split_every("", 4).empty());
  EXPECT_TRUE(split_randomly("", 7).empty());
}

TEST(ByteCutsDeathTest, OffsetsMustRiseInsideTheInput) {
  // Besides falling offsets, 0 and the length itself are refused, since they would make an empty
  // first or last piece.
  EXPECT_DEATH(split_at("abc", {2, 1}), "offsets that rise strictly");
  EXPECT_DEATH(split_at("abc", {0}), "offsets that rise strictly");
  EXPECT_DEATH(split_at("abc", {3}), "offsets that rise strictly");
  EXPECT_DEATH(split_every("abc", 0), "piece size of at least 1");
}

TEST(ReplyDeathTest, BodyStepsNeedAStreamedReply) {
  // The step is refused while the script is being built, so no server or request is needed to
  // reach the failure.
  EXPECT_DEATH(Reply::text(200, "whole").chunk("more"), "body steps need a streamed reply");
  EXPECT_DEATH(Reply::empty(204).hold_open(), "body steps need a streamed reply");
}

TEST(TestServer, AnswersScriptedRoutesAndRecordsEachRequest) {
  TestServer server;
  server.route("GET", "/v1/models", Reply::json(200, R"({"data":[]})").header("X-Request-Id", "req-1"));
  server.route("POST", "/v1/chat", Reply::text(201, "created"));

  httplib::Client client(server.host(), server.port());
  // The query plays no part in choosing the route: this request is answered by the route for
  // "/v1/models". The recorded target keeps the query and path() drops it.
  const auto models = client.Get("/v1/models?limit=2",
                                 {{"Authorization", "Bearer test-key"}, {"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(models);
  EXPECT_EQ(models->status, 200);
  EXPECT_EQ(models->body, R"({"data":[]})") << "never compressed, whatever the client accepts";
  EXPECT_EQ(models->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(models->get_header_value("X-Request-Id"), "req-1");
  EXPECT_FALSE(models->has_header("Content-Encoding"));

  const auto chat = client.Post("/v1/chat", R"({"model":"m"})", "application/json");
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->status, 201);
  EXPECT_EQ(chat->body, "created");

  // A request that matches no route gets a 404 naming its method and path, and is recorded like
  // the others.
  const auto missing = client.Delete("/v1/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "no route for DELETE /v1/nothing\n");

  ASSERT_TRUE(server.wait_for_requests(3));
  const auto requests = server.requests();
  // Asserted before indexing, so a missing request fails the test instead of reading past the end.
  ASSERT_EQ(requests.size(), 3u);

  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v1/models?limit=2");
  EXPECT_EQ(requests[0].path(), "/v1/models");
  // Header names are looked up without regard to case, here both lower and upper case against what
  // the client sent.
  EXPECT_THAT(requests[0].header("authorization"), Optional(std::string_view("Bearer test-key")));
  EXPECT_THAT(requests[0].header("ACCEPT-ENCODING"), Optional(std::string_view("gzip")));
  EXPECT_EQ(requests[0].header_count("Authorization"), 1u);
  EXPECT_EQ(requests[0].header("REMOTE_PORT"), std::nullopt) << "only what the client sent";
  EXPECT_TRUE(requests[0].body.empty());

  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, R"({"model":"m"})");
  EXPECT_THAT(requests[1].header("content-type"), Optional(std::string_view("application/json")));
  EXPECT_TRUE(requests[1].body_chunks.empty()) << "sent with a Content-Length";

  EXPECT_EQ(requests[2].method, "DELETE");
  EXPECT_EQ(requests[2].path(), "/v1/nothing");
}

TEST(TestServer, StreamsEachChunkAsItIsReachedWhileHoldingTheReplyOpen) {
  const std::string first_events = "event: start\ndata: {\"n\":1}\n\ndata: {\"n\":2}\r\n\r\n";
  const std::string last_events = "data: [DONE]\n\n";
  // Cuts the events into pieces of 1 to 6 bytes that ignore line and event borders. The fixed seed
  // keeps the cuts the same on each run.
  const auto first_pieces = split_randomly(first_events, 7, 6);
  Gate release;

  TestServer server;
  server.route("POST", "/v1/stream",
               Reply::event_stream(first_pieces).hold_until(release).chunk(last_events));

  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  client.send("POST /v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}");

  // The first events arrive while the server holds the rest back.
  ASSERT_TRUE(client.read_until(first_pieces.back()));
  EXPECT_THAT(client.received(), ::testing::StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(client.received(), ::testing::HasSubstr("Content-Type: text/event-stream\r\n"));
  EXPECT_THAT(client.received(), ::testing::HasSubstr("Transfer-Encoding: chunked\r\n"));
  // The pieces are there but the zero-size chunk is not, which proves that the server is still
  // holding the reply and has not merely been slow to send it.
  EXPECT_EQ(chunks_of(client.received()), std::nullopt) << "the body is not finished";

  release.open();
  // Waits for the end of the framing and not for "[DONE]", since that text can arrive before the
  // chunk that closes the body.
  ASSERT_TRUE(client.read_until([](std::string_view text) { return chunks_of(text).has_value(); }));
  std::vector<std::string> expected = first_pieces;
  expected.push_back(last_events);
  // The closing events were given as one chunk and must arrive as one, after the pieces in their
  // original order.
  EXPECT_EQ(chunks_of(client.received()), expected) << "one chunk per piece, cut where the script cut it";

  // The client is still connected, so a reply that ran to its end must not be counted as a client
  // that left.
  EXPECT_EQ(server.disconnect_count(), 0u);
  EXPECT_EQ(server.requests().at(0).body, "{}");
}

TEST(TestServer, AMarkOpensItsGateOnceTheStepsBeforeItHaveGoneOut) {
  Gate release;
  Gate sent;
  TestServer server;
  server.route("POST", "/v1/stream",
               Reply::event_stream({"data: one\n\n"}).hold_until(release).mark(sent).chunk("data: two\n\n"));

  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  client.send("POST /v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}");
  ASSERT_TRUE(client.read_until("data: one"));
  // There is no race in this check: the mark comes after the hold, and nothing has opened that
  // gate yet.
  EXPECT_FALSE(sent.is_open()) << "the server holds the reply before the mark";

  release.open();
  // The gate is opened by the server when it reaches the mark, so the test has to wait for it and
  // cannot just look.
  EXPECT_TRUE(sent.wait_for(kBound));
  ASSERT_TRUE(client.read_until([](std::string_view text) { return chunks_of(text).has_value(); }));
  EXPECT_EQ(chunks_of(client.received()), (std::vector<std::string>{"data: one\n\n", "data: two\n\n"}));
}

TEST(TestServer, PausesBetweenChunksOfADrippingBody) {
  TestServer server;
  // Four one-byte chunks with a pause of 20 ms between them.
  server.route("GET", "/drip", Reply::stream(200, "text/plain").chunks(split_every("slow", 1), 20ms));

  httplib::Client client(server.host(), server.port());
  std::vector<std::string> arrivals;
  const auto reply = client.Get("/drip", [&](const char* data, std::size_t length) {
    arrivals.emplace_back(data, length);
    // Returning true tells httplib to go on receiving; false would cancel the transfer.
    return true;
  });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(joined(arrivals), "slow");
  EXPECT_EQ(arrivals.size(), 4u) << "a pause lets each byte arrive on its own";
}

// The cases cover three places where the server waits: after the last step, in a timed pause and
// before the head. In each the departure has to be noticed during the wait.
TEST(TestServer, ObservesAClientThatLeavesDuringTheReply) {
  struct Case {
    const char* name;
    Reply reply;
    // What the client waits for before it leaves.
    std::string seen_before_leaving;
  };
  std::vector<Case> cases;
  cases.push_back({"held open after a first event", Reply::event_stream({"data: 1\n\n"}).hold_open(), "data: 1"});
  // A pause of an hour cannot run out during the test, so the disconnect is only counted in time
  // if it cuts the pause short.
  cases.push_back({"paused between chunks",
                   Reply::stream(200, "text/plain").chunk("first").pause(1h).chunk("second"), "first"});
  // Nobody else holds this gate, so it never opens and no byte is sent. The empty text to wait for
  // is satisfied at once.
  cases.push_back({"head held back", Reply::text(200, "never sent").hold_head_until(Gate{}), ""});

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.route("GET", "/leave", std::move(c.reply));
    {
      // The client lives in this inner block, and its destructor closing the socket is the
      // departure the server has to notice.
      RawClient client(server.port());
      ASSERT_TRUE(client.connected());
      client.send(get_request("/leave"));
      // Makes sure that the request has reached the server before the client goes. In the last
      // case this is the only thing that does, as the client reads nothing there.
      ASSERT_TRUE(server.wait_for_requests(1));
      ASSERT_TRUE(client.read_until(c.seen_before_leaving));
    }
    EXPECT_TRUE(server.wait_for_disconnects(1));
    EXPECT_EQ(server.disconnect_count(), 1u);
  }
}

TEST(TestServer, BreaksTheConnectionOffInTheMiddleOfABody) {
  TestServer server;
  // The chunk after break_off is there to show that later steps are not played.
  server.route("GET", "/drop", Reply::event_stream({"data: 1\n\n"}).break_off().chunk("data: never sent\n\n"));

  RawClient raw(server.port());
  ASSERT_TRUE(raw.connected());
  raw.send(get_request("/drop"));
  EXPECT_TRUE(raw.read_to_end()) << "the server closes the connection";
  // The final "\r\n" belongs to the framing of the chunk and not to the event.
  EXPECT_THAT(raw.received(), ::testing::EndsWith("data: 1\n\n\r\n")) << "the chunk before the break went out whole";
  EXPECT_EQ(chunks_of(raw.received()), std::nullopt) << "no chunk ends the body";

  httplib::Client client(server.host(), server.port());
  std::string arrived;
  const auto reply = client.Get("/drop", [&](const char* data, std::size_t length) {
    arrived.append(data, length);
    return true;
  });
  // The second request to the same route plays the script again from its start. For httplib a body
  // without its closing chunk is a read error, even though the status and the first event had
  // arrived.
  EXPECT_FALSE(reply) << "a transfer error, not a clean end";
  EXPECT_EQ(reply.error(), httplib::Error::Read);
  EXPECT_EQ(arrived, "data: 1\n\n");
  EXPECT_EQ(server.disconnect_count(), 0u) << "the server left, not the client";
}

TEST(TestServer, RecordsTheChunksOfAChunkedUploadAsTheyArrive) {
  const std::string body(10'000, 'x');
  TestServer server;
  server.route("POST", "/upload", Reply::empty(204));

  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  client.send(
      "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
      "Expect: 100-continue\r\n\r\n");
  // With "Expect: 100-continue" the client holds its body back until the server answers with this
  // interim reply.
  ASSERT_TRUE(client.read_until("HTTP/1.1 100 Continue\r\n\r\n"));

  // Chunk frames split across writes, one of them in the middle of its size line.
  client.send(fmt::format("1000\r\n{}\r\n10", body.substr(0, 4096)));
  // Completes the size line "1000" whose first two digits ended the previous write. The size is
  // hexadecimal, 4096 bytes, so a server that parsed each write on its own would see 0x10 first.
  client.send(fmt::format("00\r\n{}\r\n", body.substr(4096, 4096)));
  // 0x710 is 1808, which is 10,000 less the 8192 bytes already sent. The extension after ";" must
  // not disturb the size, and the zero-size chunk ends the upload.
  client.send(fmt::format("710;name=last\r\n{}\r\n0\r\n\r\n", body.substr(8192)));
  ASSERT_TRUE(client.read_until("HTTP/1.1 204"));

  ASSERT_TRUE(server.wait_for_requests(1));
  const RecordedRequest request = server.requests().at(0);
  EXPECT_EQ(request.body, body);
  // The sizes follow the chunk frames and not the writes, which cut the frames elsewhere.
  EXPECT_THAT(request.body_chunks, ElementsAre(4096u, 4096u, 1808u));
  EXPECT_THAT(request.header("transfer-encoding"), Optional(std::string_view("chunked")));
}

TEST(TestServer, CountsConnectionsAcrossManyRequestsOnOneOfThem) {
  TestServer server;
  server.route("GET", "/ping", Reply::text(200, "pong"));

  httplib::Client reusing(server.host(), server.port());
  // Without this httplib's client would close the connection after each request, and the count
  // below would follow the requests.
  reusing.set_keep_alive(true);
  for (int i = 0; i < 1'000; ++i) {
    const auto reply = reusing.Get("/ping");
    ASSERT_TRUE(reply) << "request " << i;
    ASSERT_EQ(reply->body, "pong");
  }
  EXPECT_EQ(server.connection_count(), 1u);

  httplib::Client another(server.host(), server.port());
  ASSERT_TRUE(another.Get("/ping"));
  EXPECT_EQ(server.connection_count(), 2u);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1'001u);
  // Connections are numbered from 1 in the order they arrive. Index 999 is the thousandth request,
  // the last on the first connection, and the one after it came over the second.
  EXPECT_EQ(requests.front().connection, 1u);
  EXPECT_EQ(requests[999].connection, 1u);
  EXPECT_EQ(requests.back().connection, 2u);
}

// Clients that all connect at once, as when every thread of a reply engine
// sends together: each is let in at its first try, and each streamed reply is
// served beside the others.
TEST(TestServer, ABurstOfStreamedRequestsIsServedWithoutRetries) {
  constexpr std::size_t kClients = 500;
  TestServer server;
  Gate release;
  server.route("GET", "/events", Reply::event_stream({"data: one\n\n"}).hold_until(release).chunk("data: two\n\n"));

  std::vector<std::unique_ptr<RawClient>> clients;
  // Starts all the connections before finishing any, which is what puts the burst on the server at
  // once.
  for (std::size_t i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawClient>(server.port(), RawClient::StartOnly{}));
  }
  for (auto& client : clients) {
    ASSERT_TRUE(client->finish_connecting());
    client->send(get_request("/events"));
  }
  // The gate is still shut, so no reply can have finished. Seeing all 500 requests now shows that
  // none had to wait for another's reply to end.
  ASSERT_TRUE(server.wait_for_requests(kClients));
  release.open();
  std::size_t retried = 0;
  for (auto& client : clients) {
    ASSERT_TRUE(client->read_until([](std::string_view reply) { return chunks_of(reply).has_value(); }));
    EXPECT_EQ(chunks_of(client->received()), (std::vector<std::string>{"data: one\n\n", "data: two\n\n"}));
    // Counted and not asserted for each client, so that a failure shows how many were affected.
    if (client->retransmissions() != 0) ++retried;
  }
  EXPECT_EQ(retried, 0u) << "clients that had to try again";
  EXPECT_EQ(server.connection_count(), kClients);
}

TEST(TestServer, RedirectsAlongChainsAndToAnotherServer) {
  TestServer server;
  TestServer other;
  other.route("GET", "/landed", Reply::text(200, "elsewhere"));
  server.route("GET", "/end", Reply::text(200, "arrived"));
  server.route("GET", "/away", Reply::redirect(other.url("/landed")));
  // Sets up /hop/1 to /hop/3, each leading to the next and the last to the given address, and
  // returns the address of the first.
  const std::string chain = server.redirect_chain("/hop", 3, server.url("/end"));
  EXPECT_EQ(chain, server.url("/hop/1"));

  httplib::Client manual(server.host(), server.port());
  // httplib does not follow redirects unless told to, so this client sees the 302 itself.
  const auto first_hop = manual.Get("/hop/1");
  ASSERT_TRUE(first_hop);
  EXPECT_EQ(first_hop->status, 302);
  EXPECT_EQ(first_hop->get_header_value("Location"), server.url("/hop/2"));

  httplib::Client following(server.host(), server.port());
  following.set_follow_location(true);
  const auto end = following.Get("/hop/1");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->body, "arrived");
  const auto away = following.Get("/away");
  ASSERT_TRUE(away);
  EXPECT_EQ(away->body, "elsewhere");

  std::vector<std::string> targets;
  for (const RecordedRequest& request : server.requests()) targets.push_back(request.target);
  // The first "/hop/1" is from the client that does not follow, the second starts the full walk.
  // "/landed" is missing because that request went to the other server.
  EXPECT_THAT(targets, ElementsAre("/hop/1", "/hop/1", "/hop/2", "/hop/3", "/end", "/away"));
  ASSERT_EQ(other.request_count(), 1u);
  EXPECT_EQ(other.requests()[0].target, "/landed");

  // A chain without hops is just its destination, so the address comes back unchanged and nothing
  // is contacted.
  EXPECT_EQ(server.redirect_chain("/none", 0, "http://127.0.0.1:1/x"), "http://127.0.0.1:1/x");
}

TEST(TestServer, ReportsSilenceWhenNothingArrives) {
  TestServer server;
  EXPECT_THAT(server.url("/v1/chat?stream=true"),
              ::testing::MatchesRegex(R"(http://127\.0\.0\.1:[0-9]+/v1/chat\?stream=true)"));
  // This wait is expected to run out, so it gets a short bound in place of the default.
  EXPECT_FALSE(server.wait_for_requests(1, 50ms));
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST(TestServer, StoppingAbandonsHeldRepliesAndClosesConnections) {
  // Both clients are declared outside the block so that they outlive the server. They start empty
  // because the port is only known once the server exists, and emplace builds them in place since
  // they cannot be copied.
  std::optional<RawClient> held;
  std::optional<RawClient> idle;
  {
    TestServer server;
    server.route("GET", "/held", Reply::event_stream({"data: 1\n\n"}).hold_open());
    server.route("GET", "/quick", Reply::text(200, "done"));
    held.emplace(server.port());
    held->send(get_request("/held"));
    ASSERT_TRUE(held->read_until("data: 1"));
    idle.emplace(server.port());
    idle->send(get_request("/quick"));
    // By now one connection is in the middle of a held reply and the other sits idle after a
    // finished one. The end of the block destroys the server, which has to close both without
    // waiting for the held reply.
    ASSERT_TRUE(idle->read_until("done"));
  }
  EXPECT_TRUE(held->read_to_end());
  EXPECT_TRUE(idle->read_to_end());
  // The connection ended without a closing chunk, so a client can tell the abandoned reply from a
  // complete one.
  EXPECT_EQ(chunks_of(held->received()), std::nullopt) << "the held reply never finished";
}

}  // namespace
}  // namespace http_client::testing
