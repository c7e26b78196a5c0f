/*
 * Lends out database connections up to a limit and queues callers when no place is left. An
 * acquire asks the core for a ticket, which is an idle member, a permit to open a connection, or a
 * place in the queue that later yields one of the two; a guard object holds the grant until it has
 * become a leased connection, so a failed or dropped acquire puts it back. Members and places that
 * come free go to the first waiter before they go idle or shrink the pool. Closing the pool stops
 * new requests, while callers already queued are still served, and it finishes when the last
 * worker has stopped.
 */
#include "xdb/pool.h"

#include <algorithm>
#include <utility>

#include "pool_core.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xstd/co_try.h"
#include "xstd/time.h"
#include "zuda/future/future.h"

namespace xdb {

using zuda::future::Future;

namespace detail {

// ---------------------------------------------------------------------------
// PoolCore

PoolCore::AfterLock::~AfterLock() {
  // Runs with the lock free, because a woken task may come straight back into poll_grant(), which
  // takes the same non-recursive mutex.
  for (const auto& waker : wake) waker.wake();
  for (auto& [member, closed] : stop) {
    // The worker gets a weak reference, so a connection still closing does not keep the core
    // alive. With the core gone there is no count left to correct, and `closed` is called all the
    // same.
    member.worker->stop([core = core.weak_from_this(), closed = std::move(closed)]() mutable {
      if (const auto alive = core.lock()) alive->member_closed();
      if (closed) closed();
    });
  }
  for (auto& sender : finish_close) std::move(sender).send(true);
}

PoolCore::Ticket PoolCore::request() {
  // Must be declared before the guard: locals are destroyed in reverse order, so the lock is
  // released first and the collected work runs after it. The other methods that change the pool
  // keep the same order.
  AfterLock after(*this);
  std::lock_guard guard(lock_);
  if (closed_) return Closed{};
  // Reaping first keeps an expired member from being handed out and makes its place usable at
  // once. With a limit of 1 and one expired idle member, size_ falls to 0 here and the caller gets
  // a permit below instead of a place in the queue.
  reap_idle(clock().now(), after);
  // The member given back last is taken first, so those at the front can sit long enough to reach
  // the idle timeout.
  if (!idle_.empty()) {
    Member member = std::move(idle_.back());
    idle_.pop_back();
    return member;
  }
  if (size_ < options_.max_connections) {
    // The place is counted before the connection exists, so requests running at the same time
    // cannot together pass the limit.
    ++size_;
    return Permit{};
  }
  auto waiter = std::make_shared<Waiter>();
  waiters_.push_back(waiter);
  return waiter;
}

std::optional<PoolCore::Grant> PoolCore::poll_grant(Waiter& waiter, const zuda::future::Waker& waker) {
  std::optional<zuda::future::Waker> replaced;  // released after the lock
  std::lock_guard guard(lock_);
  // The exchange empties the slot, so a grant is delivered once.
  if (waiter.grant) return std::exchange(waiter.grant, std::nullopt);
  replaced = zuda::future::keep_waker(waiter.waker, waker);
  return std::nullopt;
}

std::optional<PoolCore::Grant> PoolCore::leave(const std::shared_ptr<Waiter>& waiter) {
  std::optional<zuda::future::Waker> dropped;  // released after the lock
  std::lock_guard guard(lock_);
  // Finds nothing when a grant was made already, since granting takes the waiter off the queue.
  // The grant is then still in the waiter and is returned below, for the caller to use or undo.
  std::erase(waiters_, waiter);
  dropped = std::exchange(waiter->waker, std::nullopt);
  return std::exchange(waiter->grant, std::nullopt);
}

void PoolCore::undo(Grant grant) {
  if (auto* member = std::get_if<Member>(&grant)) {
    give_back(std::move(*member));
  } else {
    release_permit();
  }
}

void PoolCore::give_back(Member member) {
  AfterLock after(*this);
  std::lock_guard guard(lock_);
  const Instant now = clock().now();
  const bool worn_out = options_.max_lifetime && now - member.created_at >= *options_.max_lifetime;
  // Waiters come before closed_: those queued before close() still get their connection. A
  // worn-out member is not passed on; it is retired, and free_place() gives the first waiter a
  // permit in its stead.
  if (!worn_out && !waiters_.empty()) {
    grant_first_waiter(std::move(member), after);
  } else if (worn_out || closed_) {
    retire(std::move(member), {}, after);
    free_place(after);
  } else {
    member.idle_since = now;
    idle_.push_back(std::move(member));
    // The member just added has been idle for zero time, so it goes again here only under an idle
    // timeout of zero.
    reap_idle(now, after);
  }
}

void PoolCore::discard(Member member, Worker::Callback closed) {
  AfterLock after(*this);
  std::lock_guard guard(lock_);
  retire(std::move(member), std::move(closed), after);
  free_place(after);
}

void PoolCore::release_permit() {
  AfterLock after(*this);
  std::lock_guard guard(lock_);
  free_place(after);
}

// Static and given the shared pointer by value, so that the coroutine keeps the core alive while
// it waits. The inner block ends before the co_await, since the lock must not be held across a
// suspension.
Future<void> PoolCore::close(std::shared_ptr<PoolCore> core) {
  std::optional<xruntime::Oneshot<bool>::Receiver> closed;
  {
    AfterLock after(*core);
    std::lock_guard guard(core->lock_);
    core->closed_ = true;
    while (!core->idle_.empty()) {
      core->retire(std::move(core->idle_.back()), {}, after);
      core->idle_.pop_back();
      core->free_place(after);
    }
    // The drained members are still closing at this point, so the call normally waits. Each
    // waiting call has a sender of its own, and all are answered together in check_closed().
    if (!core->all_closed()) {
      auto [sender, receiver] = xruntime::Oneshot<bool>::open();
      core->close_waiters_.push_back(std::move(sender));
      closed.emplace(std::move(receiver));
    }
  }
  if (closed) co_await std::move(*closed);
}

bool PoolCore::is_closed() const {
  std::lock_guard guard(lock_);
  return closed_;
}

std::size_t PoolCore::size() const {
  std::lock_guard guard(lock_);
  return size_;
}

std::size_t PoolCore::num_idle() const {
  std::lock_guard guard(lock_);
  return idle_.size();
}

// An unset limit never expires a member. Both limits are inclusive: with a lifetime of 30 minutes,
// a member created exactly 30 minutes ago has expired.
bool PoolCore::expired(const Member& member, Instant now) const {
  return (options_.idle_timeout && now - member.idle_since >= *options_.idle_timeout) ||
         (options_.max_lifetime && now - member.created_at >= *options_.max_lifetime);
}

void PoolCore::reap_idle(Instant now, AfterLock& after) {
  for (auto it = idle_.begin(); it != idle_.end();) {
    if (!expired(*it, now)) {
      ++it;
      continue;
    }
    retire(std::move(*it), {}, after);
    it = idle_.erase(it);
    // Leaves idle_ alone, so the iterator from erase() stays valid.
    free_place(after);
  }
}

// The queue must not be empty. A waiter that has not been polled yet has no waker; its first poll
// finds the grant.
void PoolCore::grant_first_waiter(Grant grant, AfterLock& after) {
  const auto waiter = std::move(waiters_.front());
  waiters_.pop_front();
  waiter->grant.emplace(std::move(grant));
  if (waiter->waker) after.wake.push_back(*std::exchange(waiter->waker, std::nullopt));
}

// Must come before free_place(): closing_ has to rise before size_ falls, or the pool would look
// fully closed for a moment and close() would finish with the worker still running.
void PoolCore::retire(Member member, Worker::Callback closed, AfterLock& after) {
  ++closing_;
  after.stop.emplace_back(std::move(member), std::move(closed));
}

void PoolCore::free_place(AfterLock& after) {
  // The place changes hands without being uncounted: with size_ at 5 and a caller waiting, closing
  // one member leaves size_ at 5 and gives the caller a permit.
  if (!waiters_.empty()) {
    grant_first_waiter(Permit{}, after);
    return;
  }
  --size_;
  check_closed(after);
}

// size_ reaches zero when the places are free, which can be before the workers have stopped;
// closing_ covers that gap.
bool PoolCore::all_closed() const { return closed_ && size_ == 0 && closing_ == 0; }

void PoolCore::check_closed(AfterLock& after) {
  if (!all_closed()) return;
  std::ranges::move(close_waiters_, std::back_inserter(after.finish_close));
  close_waiters_.clear();
}

void PoolCore::member_closed() {
  AfterLock after(*this);
  std::lock_guard guard(lock_);
  --closing_;
  check_closed(after);
}

}  // namespace detail

namespace {

using detail::Member;
using detail::PoolCore;

constexpr std::string_view kPoolLogTarget = "xdb::pool";

// A waiter's place in the queue, until it is granted something or its
// deadline passes.
class WaitForGrant final : public zuda::future::ParkingAwaiter {
 public:
  WaitForGrant(std::shared_ptr<PoolCore> pool, std::shared_ptr<PoolCore::Waiter> waiter, std::unique_ptr<Timer> timer)
      : pool_(std::move(pool)), waiter_(std::move(waiter)), timer_(std::move(timer)) {}
  WaitForGrant(const WaitForGrant&) = delete;
  WaitForGrant& operator=(const WaitForGrant&) = delete;
  // For an acquire dropped while waiting: it leaves the queue, and a grant that was made but not
  // picked up goes back, else its place would stay taken for good. After a finished wait that was
  // resumed, neither line does anything.
  ~WaitForGrant() {
    if (waiting_) result_ = pool_->leave(waiter_);
    if (result_) pool_->undo(std::move(*result_));
  }

  bool poll(const zuda::future::Waker& waker) override {
    result_ = pool_->poll_grant(*waiter_, waker);
    // The grant is looked for before the timer, so one that is there wins over a deadline that has
    // passed.
    if (!result_ && !timer_->poll(waker)) return false;
    // At the deadline a grant that came meanwhile is still taken.
    if (!result_) result_ = pool_->leave(waiter_);
    waiting_ = false;
    return true;
  }
  // The grant, or none when the deadline passed.
  std::optional<PoolCore::Grant> await_resume() { return std::exchange(result_, std::nullopt); }

 private:
  std::shared_ptr<PoolCore> pool_;
  std::shared_ptr<PoolCore::Waiter> waiter_;
  std::unique_ptr<Timer> timer_;
  std::optional<PoolCore::Grant> result_;
  bool waiting_ = true;
};

// A grant being turned into a connection; undone when the acquire ends
// without one (failed, or dropped while pinging or opening).
class HeldGrant {
 public:
  HeldGrant(std::shared_ptr<PoolCore> pool, PoolCore::Grant grant) : pool_(std::move(pool)), grant_(std::move(grant)) {}
  HeldGrant(const HeldGrant&) = delete;
  HeldGrant& operator=(const HeldGrant&) = delete;
  ~HeldGrant() {
    if (grant_) pool_->undo(std::move(*grant_));
  }

  // Needs a grant still held, so it must not be called after take_member() or use_permit().
  Member* member() { return std::get_if<Member>(&*grant_); }
  Member take_member() { return std::get<Member>(*std::exchange(grant_, std::nullopt)); }
  // The permit was used: its place now belongs to the new connection.
  void use_permit() { grant_.reset(); }

 private:
  std::shared_ptr<PoolCore> pool_;
  std::optional<PoolCore::Grant> grant_;
};

// An empty job sent through the worker's thread. It shows whether the worker still answers and
// runs no SQL.
Future<xstd::Result<void>> ping(std::shared_ptr<detail::Worker> worker) {
  return detail::run_on<void>(std::move(worker), [](detail::Session&) -> xstd::Result<void> { return {}; });
}

void log_if_slow(const PoolCore& pool, Instant started) {
  const auto elapsed = pool.clock().now() - started;
  if (elapsed > pool.options().slow_acquire) {
    XLOG_WARN_T(kPoolLogTarget, "slow acquire, elapsed={}",
                xstd::time::format_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)));
  }
}

Future<xstd::Result<Connection>> acquire_from(std::shared_ptr<PoolCore> pool) {
  const Instant started = pool->clock().now();
  // Set once for all turns of the loop, so retries after a failed ping do not extend it. It limits
  // the time in the queue; pinging and opening are not measured against it.
  const Instant deadline = started + pool->options().acquire_timeout;
  for (;;) {
    auto ticket = pool->request();
    if (std::holds_alternative<PoolCore::Closed>(ticket)) co_return xstd::fail("the database pool is closed");

    std::optional<PoolCore::Grant> grant;
    if (auto* waiter = std::get_if<std::shared_ptr<PoolCore::Waiter>>(&ticket)) {
      grant = co_await WaitForGrant(pool, *waiter, pool->clock().timer(deadline));
      if (!grant) {
        co_return xstd::fail("timed out after {} waiting for a database connection",
                             xstd::time::format_duration(pool->options().acquire_timeout));
      }
    } else if (auto* member = std::get_if<Member>(&ticket)) {
      grant.emplace(std::move(*member));
    } else {
      grant.emplace(PoolCore::Permit{});
    }

    HeldGrant held(pool, std::move(*grant));
    if (held.member() != nullptr) {
      if (pool->options().test_before_acquire) {
        auto pinged = co_await ping(held.member()->worker);
        if (!pinged) {
          // Taking the member out empties the guard, so it is not given back as well. The next
          // turn asks afresh and may get another idle member, a permit or a place in the queue.
          pool->discard(held.take_member());
          continue;
        }
      }
      log_if_slow(*pool, started);
      co_return Connection(std::make_shared<detail::Lease>(held.take_member(), pool));
    }

    auto opened = co_await detail::open_worker(pool->connect_options());
    // On failure the guard still holds the permit and returns it as the coroutine ends, which lets
    // the first waiter try.
    XCO_TRY(opened);
    held.use_permit();
    const Instant now = pool->clock().now();
    log_if_slow(*pool, started);
    co_return Connection(std::make_shared<detail::Lease>(
        Member{.worker = std::move(*opened), .created_at = now, .idle_since = now}, pool));
  }
}

// The local connection goes away at the end, but the transaction shares its lease, so the member
// returns to the pool only when the transaction lets go too.
Future<xstd::Result<Transaction>> begin_on(Future<xstd::Result<Connection>> acquiring) {
  auto connection = co_await std::move(acquiring);
  XCO_TRY(connection);
  co_return co_await connection->begin();
}

}  // namespace

Future<xstd::Result<Pool>> Pool::connect(ConnectOptions connect_options, PoolOptions pool_options) {
  // With a limit of zero, request() could do nothing but queue callers until they time out.
  if (pool_options.max_connections == 0) xlog::fatal("a database pool needs room for one connection at least");
  if (!pool_options.clock) {
    const auto runtime = xruntime::Handle::try_current();
    if (!runtime) co_return xstd::fail("a database pool without a clock must be connected from a runtime task");
    pool_options.clock = runtime_clock(*runtime);
  }
  const auto core = std::make_shared<PoolCore>(std::move(connect_options), std::move(pool_options));
  // The first connection goes back to the pool, idle, when `first` is dropped.
  auto first = co_await acquire_from(core);
  // A database that cannot be opened fails here, before a Pool exists.
  XCO_TRY(first);
  co_return Pool(core);
}

Future<xstd::Result<Connection>> Pool::acquire() const { return acquire_from(core_); }

Future<xstd::Result<Transaction>> Pool::begin() const { return begin_on(acquire()); }

Future<void> Pool::close() const { return PoolCore::close(core_); }

const ConnectOptions& Pool::connect_options() const { return core_->connect_options(); }

bool Pool::is_closed() const { return core_->is_closed(); }

std::size_t Pool::size() const { return core_->size(); }

std::size_t Pool::num_idle() const { return core_->num_idle(); }

}  // namespace xdb
