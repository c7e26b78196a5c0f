/*
 * Builds the script of a reply, which another thread plays later. A factory fixes the status and
 * whether the body is streamed; the chained calls then work on an rvalue, each changing the reply
 * and moving it on to the next. Body steps are kept in call order and need a streamed reply. Gates
 * link the script to the test: one side opens a gate, the other waits on it.
 */
#include "http_client/testing/reply.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "http_client/header_map.h"
#include "xlog/fatal.h"

namespace http_client::testing {

struct Gate::State {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

// The state is on the heap and shared, so a gate copied into a reply's steps opens and waits
// together with the test's own copy.
Gate::Gate() : state_(std::make_shared<State>()) {}

// A gate stays open once opened, so a wait that starts later returns at once. Notifying after the
// lock is released spares woken waiters from blocking on the mutex.
void Gate::open() {
  {
    std::lock_guard lock(state_->mutex);
    state_->open = true;
  }
  state_->opened.notify_all();
}

bool Gate::is_open() const {
  std::lock_guard lock(state_->mutex);
  return state_->open;
}

bool Gate::wait_for(std::chrono::milliseconds bound) const {
  std::unique_lock lock(state_->mutex);
  // The flag decides, not the wake-up: a spurious wake keeps waiting, and false means the bound
  // passed with the gate still closed.
  return state_->opened.wait_for(lock, bound, [&] { return state_->open; });
}

Reply::Reply(int status, std::string content_type, bool streamed)
    : status_(status), content_type_(std::move(content_type)), streamed_(streamed) {}

Reply Reply::text(int status, std::string body, std::string content_type) {
  Reply reply(status, std::move(content_type), false);
  reply.body_ = std::move(body);
  return reply;
}

Reply Reply::json(int status, std::string body) { return text(status, std::move(body), "application/json"); }

Reply Reply::empty(int status) { return Reply(status, "", false); }

Reply Reply::redirect(std::string location, int status) {
  return empty(status).header("Location", std::move(location));
}

Reply Reply::stream(int status, std::string content_type) { return Reply(status, std::move(content_type), true); }

Reply Reply::event_stream(std::vector<std::string> pieces, std::chrono::milliseconds gap) {
  return stream(200, "text/event-stream").chunks(std::move(pieces), gap);
}

Reply Reply::header(std::string name, std::string value) && {
  // The content type has a field of its own, so setting it here replaces the factory's value
  // instead of sending the field twice. Other names may repeat.
  if (same_header_name(name, "Content-Type")) {
    content_type_ = std::move(value);
  } else {
    headers_.push_back(Header{std::move(name), std::move(value)});
  }
  return std::move(*this);
}

Reply Reply::hold_head_until(Gate gate) && {
  head_holds_.push_back(std::move(gate));
  return std::move(*this);
}

Reply Reply::chunk(std::string bytes) && {
  require_streamed();
  // An empty piece adds no step, because in chunked encoding a chunk of size zero marks the end of
  // the body.
  if (!bytes.empty()) add_step(Send{std::move(bytes)});
  return std::move(*this);
}

Reply Reply::chunks(std::vector<std::string> pieces, std::chrono::milliseconds gap) && {
  require_streamed();
  bool first = true;
  for (std::string& piece : pieces) {
    if (piece.empty()) continue;
    // The gap goes only between pieces that are sent: "a", "", "b" with 10 ms becomes send "a",
    // pause 10 ms, send "b".
    if (!first && gap > std::chrono::milliseconds::zero()) add_step(Pause{gap});
    add_step(Send{std::move(piece)});
    first = false;
  }
  return std::move(*this);
}

Reply Reply::repeat(std::string bytes, std::size_t times) && {
  require_streamed();
  // One step carries the count, so a large body costs the memory of a single piece.
  if (!bytes.empty() && times > 0) add_step(Send{std::move(bytes), times});
  return std::move(*this);
}

Reply Reply::pause(std::chrono::milliseconds duration) && {
  require_streamed();
  add_step(Pause{duration});
  return std::move(*this);
}

Reply Reply::hold_until(Gate gate) && {
  require_streamed();
  add_step(Hold{std::move(gate)});
  return std::move(*this);
}

// The gate made here is handed to nobody, so the hold ends only when the client leaves or the
// server stops.
Reply Reply::hold_open() && { return std::move(*this).hold_until(Gate{}); }

Reply Reply::mark(Gate gate) && {
  require_streamed();
  add_step(Mark{std::move(gate)});
  return std::move(*this);
}

Reply Reply::break_off() && {
  require_streamed();
  add_step(BreakOff{});
  return std::move(*this);
}

// A reply that is not streamed is played from body_ alone, so steps added to it would be silently
// ignored.
void Reply::require_streamed() const {
  if (!streamed_) xlog::fatal("body steps need a streamed reply: start it with Reply::stream or Reply::event_stream");
}

void Reply::add_step(Step step) { steps_.push_back(std::move(step)); }

}  // namespace http_client::testing
