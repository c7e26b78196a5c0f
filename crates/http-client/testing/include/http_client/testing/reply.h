#pragma once

// A scripted reply of the test server: a status, header fields and a body
// that is either sent whole, with a Content-Length, or streamed step by step
// with chunked transfer encoding, each chunk written to the socket the moment
// its step is reached.
//
//   server.route("GET", "/v1/models", Reply::json(200, R"({"data":[]})"));
//
//   server.route("POST", "/v1/chat", Reply::event_stream(split_randomly(events, seed)));
//
//   server.route("GET", "/drip", Reply::stream(200, "text/plain").chunks(split_every(body, 1), 200ms));
//
//   server.route("GET", "/huge", Reply::stream(200, "text/plain").repeat(std::string(1 << 20, 'x'), 512));
//
//   Gate release;
//   server.route("POST", "/v1/chat", Reply::event_stream({"data: first\n\n"})
//                                        .hold_until(release)
//                                        .chunk("data: last\n\n"));
//   ... read the first event while the server holds the reply open ...
//   release.open();
//
//   Gate sent;
//   server.route("POST", "/v1/chat", Reply::event_stream(events).mark(sent).chunk("data: last\n\n"));
//   ... sent.wait_for(bound): every event before the mark has been written ...
//
//   server.route("POST", "/v1/chat", Reply::event_stream({"data: first\n\n"}).break_off());
//   ... the client reads the first event, then the connection drops ...
//
// Pauses and holds end early when the client goes away (the server records a
// disconnect) or the server stops; the reply is then abandoned and its
// connection closed. A reply is a value: the server plays a copy of it for
// every request its route matches, and copies of a Gate share one switch.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "http_client/testing/header.h"

namespace http_client::testing {

// A switch a test opens to let held replies go on. Copies share the switch;
// once open it stays open. A gate nobody opens holds until the client leaves
// or the server stops.
class Gate {
 public:
  Gate();

  void open();
  bool is_open() const;
  // Waits at most `bound` for the gate to open; true once it is open.
  bool wait_for(std::chrono::milliseconds bound) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class Reply {
 public:
  // One step of a streamed body.
  struct Send {
    std::string bytes;
    std::size_t times = 1;
  };
  struct Pause {
    std::chrono::milliseconds duration;
  };
  struct Hold {
    Gate gate;
  };
  struct Mark {
    Gate gate;
  };
  struct BreakOff {};
  using Step = std::variant<Send, Pause, Hold, Mark, BreakOff>;

  // Whole bodies, sent with a Content-Length.
  static Reply text(int status, std::string body, std::string content_type = "text/plain; charset=utf-8");
  static Reply json(int status, std::string body);
  static Reply empty(int status);
  static Reply redirect(std::string location, int status = 302);

  // Streamed bodies, sent with chunked transfer encoding. The head goes out
  // first, then the steps added with chunk, chunks, pause and hold_until.
  static Reply stream(int status, std::string content_type);
  // A 200 "text/event-stream" reply sending `pieces` as chunks, `gap` apart.
  static Reply event_stream(std::vector<std::string> pieces, std::chrono::milliseconds gap = {});

  // Adds a header field; "Content-Type" replaces the reply's content type.
  Reply header(std::string name, std::string value) &&;
  // Keeps the head (and so the whole reply) back until `gate` opens.
  Reply hold_head_until(Gate gate) &&;

  // Steps of a streamed body; on a whole body they stop the program. Empty
  // pieces are skipped, since a chunk of size zero ends the body.
  Reply chunk(std::string bytes) &&;
  Reply chunks(std::vector<std::string> pieces, std::chrono::milliseconds gap = {}) &&;
  // Sends `bytes` as `times` chunks, holding them once: a body far larger
  // than the test wants to keep in memory.
  Reply repeat(std::string bytes, std::size_t times) &&;
  Reply pause(std::chrono::milliseconds duration) &&;
  Reply hold_until(Gate gate) &&;
  // Never finishes: holds the connection open after the steps so far until
  // the client leaves or the server stops.
  Reply hold_open() &&;
  // Opens `gate` once the steps before it are done (their bytes written to
  // the socket): a test learns how far the reply has gone.
  Reply mark(Gate gate) &&;
  // Closes the connection after the steps so far, without the chunk that
  // ends the body: a connection dropped in the middle of a reply.
  Reply break_off() &&;

  int status() const { return status_; }
  const std::string& content_type() const { return content_type_; }
  // Header fields other than the content type, in the order added.
  const std::vector<Header>& headers() const { return headers_; }
  const std::vector<Gate>& head_holds() const { return head_holds_; }
  bool streamed() const { return streamed_; }
  // The body of a whole reply.
  const std::string& body() const { return body_; }
  // The steps of a streamed reply.
  const std::vector<Step>& steps() const { return steps_; }

 private:
  Reply(int status, std::string content_type, bool streamed);
  void require_streamed() const;
  void add_step(Step step);

  int status_;
  std::string content_type_;
  std::vector<Header> headers_;
  std::vector<Gate> head_holds_;
  bool streamed_;
  std::string body_;
  std::vector<Step> steps_;
};

}  // namespace http_client::testing
