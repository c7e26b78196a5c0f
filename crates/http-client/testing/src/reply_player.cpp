#include "reply_player.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <variant>

#include "connection.h"
#include "server_state.h"

namespace http_client::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How often a pause or hold looks at the client and the stop flag.
constexpr milliseconds kWatchInterval{10};

enum class Outcome { Done, ClientGone, Stopping, BrokenOff };

// Waits until `over(slice)` reports the wait is over, looking after every
// slice whether the server is stopping or the client has left.
template <typename Over>
Outcome watch(const Connection& connection, const ServerState& state, Over over) {
  for (;;) {
    if (state.stopping()) return Outcome::Stopping;
    if (connection.peer_closed()) return Outcome::ClientGone;
    if (over(kWatchInterval)) return Outcome::Done;
  }
}

Outcome hold(const Gate& gate, const Connection& connection, const ServerState& state) {
  return watch(connection, state, [&](milliseconds slice) { return gate.wait_for(slice); });
}

Outcome pause(milliseconds duration, const Connection& connection, const ServerState& state) {
  const auto until = steady_clock::now() + duration;
  return watch(connection, state, [&](milliseconds slice) {
    const auto left = until - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(left, slice));
    return steady_clock::now() >= until;
  });
}

Outcome send(const std::string& bytes, httplib::DataSink& sink, const Connection& connection,
             const ServerState& state) {
  if (state.stopping()) return Outcome::Stopping;
  // A write to a socket whose peer has just closed may still succeed, so the
  // peer is looked at first.
  if (connection.peer_closed()) return Outcome::ClientGone;
  if (sink.write(bytes.data(), bytes.size())) return Outcome::Done;
  return state.stopping() ? Outcome::Stopping : Outcome::ClientGone;
}

// Ends the exchange early; true when it may go on.
bool carry_on(Outcome outcome, Connection& connection, ServerState& state) {
  if (outcome == Outcome::Done) return true;
  if (outcome == Outcome::ClientGone) state.record_disconnect();
  connection.break_off();
  return false;
}

}  // namespace

void play_reply(const Reply& reply, Connection& connection, ServerState& state, httplib::Response& response) {
  for (const Gate& gate : reply.head_holds()) {
    if (!carry_on(hold(gate, connection, state), connection, state)) {
      // Nobody is listening any more; the status only keeps httplib's
      // bookkeeping complete.
      response.status = 503;
      return;
    }
  }

  response.status = reply.status();
  for (const Header& header : reply.headers()) response.set_header(header.name, header.value);

  if (!reply.streamed()) {
    if (!reply.content_type().empty()) response.set_header("Content-Type", reply.content_type());
    response.body = reply.body();
    return;
  }

  // httplib copies the provider; the steps are shared rather than copied.
  auto steps = std::make_shared<const std::vector<Reply::Step>>(reply.steps());
  response.set_chunked_content_provider(
      reply.content_type(), [steps, &connection, &state](std::size_t, httplib::DataSink& sink) {
        for (const Reply::Step& step : *steps) {
          const Outcome outcome = std::visit(
              [&](const auto& action) {
                using Action = std::decay_t<decltype(action)>;
                if constexpr (std::is_same_v<Action, Reply::Send>) {
                  Outcome sent = Outcome::Done;
                  for (std::size_t i = 0; i < action.times && sent == Outcome::Done; ++i) {
                    sent = send(action.bytes, sink, connection, state);
                  }
                  return sent;
                } else if constexpr (std::is_same_v<Action, Reply::Pause>) {
                  return pause(action.duration, connection, state);
                } else if constexpr (std::is_same_v<Action, Reply::Hold>) {
                  return hold(action.gate, connection, state);
                } else if constexpr (std::is_same_v<Action, Reply::Mark>) {
                  Gate reached = action.gate;
                  reached.open();
                  return Outcome::Done;
                } else {
                  static_assert(std::is_same_v<Action, Reply::BreakOff>);
                  return Outcome::BrokenOff;
                }
              },
              step);
          if (!carry_on(outcome, connection, state)) return false;
        }
        sink.done();
        return true;
      });
}

}  // namespace http_client::testing
