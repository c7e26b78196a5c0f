/*
 * Runs a libcurl multi handle as a coroutine: each round waits for commands, ready sockets or
 * expired timers, passes them to libcurl and collects the transfers that ended. libcurl steers the
 * waiting in return, as its callbacks change the socket watches and the timeout that the next
 * round polls. A transfer that finishes or times out is given its outcome before it leaves the
 * table, since its destructor would otherwise report it as stopped early.
 */
#include "socket_loop.h"

#include "xlog/xlog.h"

namespace stream_http_client {

// libcurl keeps `this` as callback data, so the loop must stay at one address while the multi
// handle lives.
SocketLoop::SocketLoop(xruntime::Handle runtime, curl::MultiHandle multi)
    : runtime_(std::move(runtime)), multi_(std::move(multi)) {
  curl::api().multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &SocketLoop::on_socket);
  curl::api().multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
  curl::api().multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &SocketLoop::on_timer);
  curl::api().multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);
}

// The easy handles leave the multi handle before clear() destroys them; transfers still unfinished
// report their failure from their destructors.
SocketLoop::~SocketLoop() {
  for (auto& [id, transfer] : transfers_) curl::api().multi_remove_handle(multi_.get(), transfer->easy());
  transfers_.clear();
  // Closing the pool's connections still reports their sockets to on_socket.
  multi_.reset();
  watches_.clear();
}

// Gathers whatever is ready from all four sources in one pass. Commands are drained until the
// channel is pending or closed, so a burst of them is handled in a single round.
bool SocketLoop::EventsAwaiter::poll(const zuda::future::Waker& waker) {
  while (!events_.closed) {
    auto received = commands_.poll(waker);
    if (!received) break;
    if (!received->has_value()) {
      events_.closed = true;
    } else {
      events_.commands.push_back(std::move(**received));
    }
  }
  for (auto& [socket, watch] : loop_.watches_) {
    if (const auto readiness = watch.poll_ready(waker)) events_.ready.emplace_back(socket, *readiness);
  }
  if (loop_.timeout_ && loop_.timeout_->poll(waker)) {
    loop_.timeout_.reset();
    events_.timed_out = true;
  }
  // Dropping the fired timer also tells arm_idle_timer that none is set, so it arms a new one.
  if (loop_.idle_timer_ && loop_.idle_timer_->poll(waker)) {
    loop_.idle_timer_.reset();
    events_.idle_check = true;
  }
  return events_.any();
}

void SocketLoop::apply(Command command) {
  if (auto* start = std::get_if<StartTransfer>(&command)) {
    auto& transfer = start->transfer;
    // A refused transfer never enters the table: abandon reports the reason, and the command still
    // owns and destroys it.
    if (const CURLMcode code = curl::api().multi_add_handle(multi_.get(), transfer->easy()); code != CURLM_OK) {
      transfer->abandon(curl::api().multi_strerror(code));
      return;
    }
    const TransferId id = transfer->id();
    transfers_.emplace(id, std::move(transfer));
  } else if (const auto* resume = std::get_if<ResumeTransfer>(&command)) {
    // The transfer may have ended before the command arrived; an unknown id is ignored.
    if (const auto found = transfers_.find(resume->id); found != transfers_.end()) {
      found->second->resume(resume->direction);
    }
  } else if (const auto* cancel = std::get_if<CancelTransfer>(&command)) {
    if (const auto found = transfers_.find(cancel->id); found != transfers_.end()) remove(*found->second);
  }
  collect_finished();
}

void SocketLoop::on_ready(curl_socket_t socket, xruntime::IoWatch::Readiness readiness) {
  int what = 0;
  // A hang-up counts as readable so that libcurl reads the socket and finds the end of the stream
  // itself.
  if (readiness.readable || readiness.hang_up) what |= CURL_CSELECT_IN;
  if (readiness.writable) what |= CURL_CSELECT_OUT;
  if (readiness.error) what |= CURL_CSELECT_ERR;
  act(socket, what);
}

void SocketLoop::on_timeout() { act(CURL_SOCKET_TIMEOUT, 0); }

void SocketLoop::expire_idle() {
  const auto now = runtime_.now();
  // Collected first because remove erases from the map being walked.
  std::vector<EasyTransfer*> expired;
  for (const auto& [id, transfer] : transfers_) {
    if (ran_out(transfer->idle_deadline(), now)) expired.push_back(transfer.get());
  }
  for (EasyTransfer* transfer : expired) {
    transfer->time_out_idle();
    remove(*transfer);
  }
}

// With a timer set for second 10, bytes that move the deadline to 12 leave it alone; it fires at
// 10, expires nothing and is set for 12. A new transfer due at 7 moves it forward at once.
void SocketLoop::arm_idle_timer() {
  std::optional<IdleWatch::Instant> earliest;
  for (const auto& [id, transfer] : transfers_) {
    if (const auto deadline = transfer->idle_deadline(); deadline && (!earliest || *deadline < *earliest)) {
      earliest = deadline;
    }
  }
  const auto set = idle_timer_ ? std::optional(idle_timer_at_) : std::nullopt;
  const auto moment = idle_timer_moment(set, earliest);
  if (!moment) {
    idle_timer_.reset();
  } else if (moment != set) {
    idle_timer_at_ = *moment;
    idle_timer_.emplace(runtime_.sleep_until(*moment));
  }
}

void SocketLoop::act(curl_socket_t socket, int what) {
  int running = 0;
  curl::api().multi_socket_action(multi_.get(), socket, what, &running);
  collect_finished();
}

void SocketLoop::collect_finished() {
  int queued = 0;
  while (CURLMsg* message = curl::api().multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message does not outlive the removal of its handle.
    const CURLcode code = message->data.result;
    EasyTransfer* transfer = nullptr;
    // The private pointer is the EasyTransfer that configure stored on the handle.
    curl::api().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    transfer->finish(code);
    remove(*transfer);
  }
}

void SocketLoop::remove(EasyTransfer& transfer) {
  // Copied because erase destroys the transfer that holds the id.
  const TransferId id = transfer.id();
  curl::api().multi_remove_handle(multi_.get(), transfer.easy());
  transfers_.erase(id);  // destroys `transfer`
}

int SocketLoop::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  auto& loop = *static_cast<SocketLoop*>(self);
  if (what == CURL_POLL_REMOVE) {
    loop.watches_.erase(socket);
    return 0;
  }
  // CURL_POLL_INOUT carries both bits, so it asks for reading and writing.
  const xruntime::IoWatch::Interest interest{.readable = (what & CURL_POLL_IN) != 0,
                                             .writable = (what & CURL_POLL_OUT) != 0};
  if (const auto found = loop.watches_.find(socket); found != loop.watches_.end()) {
    if (auto changed = found->second.set_interest(interest); !changed) {
      XLOG_ERROR("watching a socket of the HTTP client: {}", changed.error().message());
      return -1;
    }
    return 0;
  }
  auto watch = loop.runtime_.watch(socket, interest);
  if (!watch) {
    XLOG_ERROR("watching a socket of the HTTP client: {}", watch.error().message());
    return -1;
  }
  loop.watches_.emplace(socket, std::move(*watch));
  return 0;
}

int SocketLoop::on_timer(CURLM*, long timeout_ms, void* self) {
  auto& loop = *static_cast<SocketLoop*>(self);
  if (timeout_ms < 0) {
    loop.timeout_.reset();
  } else {
    // Even a timeout of 0 goes through the loop, since libcurl must not be called back into from
    // its own callback. A new value replaces the timer already set.
    loop.timeout_.emplace(loop.runtime_.sleep(std::chrono::milliseconds(timeout_ms)));
  }
  return 0;
}

zuda::future::Future<void> run_socket_loop(xruntime::Handle runtime, curl::MultiHandle multi,
                                           xruntime::Channel<Command>::Receiver commands) {
  SocketLoop loop(std::move(runtime), std::move(multi));
  for (;;) {
    SocketLoop::Events events = co_await loop.next_events(commands);
    // Commands gathered in the same round are dropped unapplied; a transfer waiting in one fails
    // through its destructor.
    if (events.closed) co_return;
    for (Command& command : events.commands) loop.apply(std::move(command));
    for (const auto& [socket, readiness] : events.ready) loop.on_ready(socket, readiness);
    if (events.timed_out) loop.on_timeout();
    if (events.idle_check) loop.expire_idle();
    // Comes last because any step above may have added or removed transfers or moved their
    // deadlines.
    loop.arm_idle_timer();
  }
}

}  // namespace stream_http_client
