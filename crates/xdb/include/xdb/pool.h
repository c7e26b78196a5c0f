#pragma once

// Pool: the connections of one database file, shared by every database task.
//
//   xstd::Result<xdb::Pool> pool = co_await xdb::Pool::connect(connect_options, pool_options);
//   xstd::Result<xdb::Connection> connection = co_await pool->acquire();
//
// A Pool is a cheap copyable handle; copies share one set of connections.
// acquire() yields a Connection (connection.h) checked out for the caller
// alone; dropping the Connection gives it back, after its statements ended.
//
// Rules
// - At most max_connections are open. They are opened on demand, each on a
//   thread of its own, with the pool's ConnectOptions.
// - An acquirer that finds none free waits; waiters are served in the order
//   they came, each connection given back going to the first of them. A wait
//   longer than acquire_timeout fails.
// - Recycling goes by the pool's clock: a connection idle for idle_timeout,
//   or open for max_lifetime, is closed instead of being handed out or kept.
//   Limits are checked whenever a connection is acquired or given back.
// - With test_before_acquire an idle connection is pinged (a round trip to
//   its thread) before it is handed out again; one that fails is closed.
// - An acquire that took longer than slow_acquire is logged at warn level
//   (target "xdb::pool").
//
// Closing: close() refuses every later acquire, but serves the acquirers
// already waiting and lets statements in flight finish. Each connection is
// closed when it is idle or given back; close() completes once all are.
//
// Threads: a Pool, and the Futures it returns, may be used on any thread.
// The pool's state lives while a handle, a connection or a waiter refers to
// it; once the last is gone, idle connections close in the background.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "xdb/clock.h"
#include "xdb/connection.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xdb {

namespace detail {
class PoolCore;
}

struct PoolOptions {
  std::size_t max_connections = 10;
  std::chrono::nanoseconds acquire_timeout = std::chrono::seconds(30);
  std::optional<std::chrono::nanoseconds> idle_timeout = std::chrono::seconds(600);
  std::optional<std::chrono::nanoseconds> max_lifetime = std::chrono::seconds(1800);
  bool test_before_acquire = true;
  std::chrono::nanoseconds slow_acquire = std::chrono::seconds(2);
  // None: the steady clock with the timers of the runtime that connects.
  std::shared_ptr<const Clock> clock = nullptr;
};

class Pool {
 public:
  // Opens the pool and one connection, which it keeps idle. Without a clock
  // it must be called from a runtime task. Fails with the connection's error.
  static zuda::future::Future<xstd::Result<Pool>> connect(ConnectOptions connect_options, PoolOptions pool_options);

  // A connection for the caller alone. Fails once the pool is closed ("the
  // database pool is closed"), after acquire_timeout, or with the error of
  // opening a new connection.
  zuda::future::Future<xstd::Result<Connection>> acquire() const;
  // acquire(), then Connection::begin() on it.
  zuda::future::Future<xstd::Result<Transaction>> begin() const;

  // Closes the pool (see above); completes once every connection is closed.
  zuda::future::Future<void> close() const;

  // What every connection of the pool is opened with.
  const ConnectOptions& connect_options() const;

  bool is_closed() const;
  // Open connections, idle or checked out, and those being opened.
  std::size_t size() const;
  std::size_t num_idle() const;

 private:
  explicit Pool(std::shared_ptr<detail::PoolCore> core) : core_(std::move(core)) {}

  std::shared_ptr<detail::PoolCore> core_;
};

}  // namespace xdb
