#pragma once

// The shared state behind Pool handles and pooled connections, and the Lease
// that ties a checked-out connection to its holders.
//
// The core counts its places: `size_` connections open or being opened, at
// most max_connections. A place is taken by request() (as an idle member, or
// as a permit to open one) and comes back through give_back() (the member
// stays open, idle or handed to the first waiter) or free_place() (the
// member was closed or never opened: the first waiter gets a permit, else the
// pool shrinks). Waiters queue in arrival order and are granted one or the
// other; a waiter that leaves returns what it was granted.
//
// Everything a step decides to do to other threads - waking waiters,
// stopping workers, finishing close() - is done after the lock is released.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "worker.h"
#include "xdb/clock.h"
#include "xdb/pool.h"
#include "xruntime/oneshot.h"
#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace xdb::detail {

// An open connection of a pool.
struct Member {
  std::shared_ptr<Worker> worker;
  Instant created_at{};
  Instant idle_since{};
};

class PoolCore : public std::enable_shared_from_this<PoolCore> {
 public:
  // The right to open one connection; its place is counted already.
  struct Permit {};
  using Grant = std::variant<Member, Permit>;
  struct Waiter {
    // Guarded by the core's lock.
    std::optional<Grant> grant;
    std::optional<zuda::future::Waker> waker;
  };
  struct Closed {};
  using Ticket = std::variant<Member, Permit, std::shared_ptr<Waiter>, Closed>;

  // `pool_options.clock` is set.
  PoolCore(ConnectOptions connect_options, PoolOptions pool_options)
      : connect_options_(std::move(connect_options)), options_(std::move(pool_options)) {}
  PoolCore(const PoolCore&) = delete;
  PoolCore& operator=(const PoolCore&) = delete;

  const ConnectOptions& connect_options() const { return connect_options_; }
  const PoolOptions& options() const { return options_; }
  const Clock& clock() const { return *options_.clock; }

  // An idle member, a permit, a place in the queue, or Closed.
  Ticket request();
  // The waiter's grant once it has one; else keeps `waker`.
  std::optional<Grant> poll_grant(Waiter& waiter, const zuda::future::Waker& waker);
  // Takes the waiter out of the queue; returns a grant it got meanwhile.
  std::optional<Grant> leave(const std::shared_ptr<Waiter>& waiter);
  // Returns a grant nobody used.
  void undo(Grant grant);

  // A checked-out member comes back; any thread.
  void give_back(Member member);
  // Closes `member` and frees its place; `closed` runs once it is closed.
  void discard(Member member, Worker::Callback closed = {});
  // A permit whose opening failed or was dropped frees its place.
  void release_permit();

  static zuda::future::Future<void> close(std::shared_ptr<PoolCore> core);
  bool is_closed() const;
  std::size_t size() const;
  std::size_t num_idle() const;

 private:
  // What a step does once the lock is released.
  struct AfterLock {
    explicit AfterLock(PoolCore& core) : core(core) {}
    AfterLock(const AfterLock&) = delete;
    AfterLock& operator=(const AfterLock&) = delete;
    ~AfterLock();

    PoolCore& core;
    std::vector<zuda::future::Waker> wake;
    std::vector<std::pair<Member, Worker::Callback>> stop;
    std::vector<xruntime::Oneshot<bool>::Sender> finish_close;
  };

  // Under the lock, for each of these.
  bool expired(const Member& member, Instant now) const;
  void reap_idle(Instant now, AfterLock& after);
  void grant_first_waiter(Grant grant, AfterLock& after);
  void retire(Member member, Worker::Callback closed, AfterLock& after);
  void free_place(AfterLock& after);
  bool all_closed() const;
  void check_closed(AfterLock& after);
  void member_closed();

  const ConnectOptions connect_options_;
  const PoolOptions options_;

  mutable std::mutex lock_;
  // Guarded by lock_.
  std::size_t size_ = 0;
  std::size_t closing_ = 0;  // stopped, not closed yet
  bool closed_ = false;
  std::deque<Member> idle_;  // most recently given back last
  std::deque<std::shared_ptr<Waiter>> waiters_;
  std::vector<xruntime::Oneshot<bool>::Sender> close_waiters_;
};

// The holders of one checked-out connection share its Lease: the Connection,
// the Transactions begun on it, and the statements in flight. When the last
// lets go, a pooled connection is given back to its pool, through its own
// thread after every job posted before (rolling back an open transaction),
// and a connection of its own is closed.
class Lease {
 public:
  explicit Lease(std::shared_ptr<Worker> worker) : member_{.worker = std::move(worker)} {}
  Lease(Member member, std::shared_ptr<PoolCore> pool) : member_(std::move(member)), pool_(std::move(pool)) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease();

  const std::shared_ptr<Worker>& worker() const { return member_.worker; }

  // Closes the connection now, taking a pooled one out of its pool; `closed`
  // runs once it is closed.
  void close(Worker::Callback closed);

 private:
  Member member_;
  std::shared_ptr<PoolCore> pool_;
  bool closed_ = false;
};

// Starts a worker and waits until its connection is open.
zuda::future::Future<xstd::Result<std::shared_ptr<Worker>>> open_worker(ConnectOptions options);

}  // namespace xdb::detail
