/*
 * Checks how a pool hands out, recycles and closes its connections, with waiting made repeatable
 * instead of left to sleeps. A test polls a future once through start_waiting so that it takes its
 * place in the queue, changes something, and then either polls it again or waits for its end.
 * Timeouts run on a ManualClock that the test moves by hand. Connections return to the pool on
 * their own threads, so tests that rely on idle ones call wait_until_all_idle first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "xdb/pool.h"
#include "xdb/testing/manual_clock.h"
#include "xruntime/oneshot.h"

namespace xdb::tests {
namespace {

using testing::ManualClock;

// Polls `future` once on the test's thread: it takes its place (in the
// pool's queue, say) and must still be waiting.
template <typename T>
Future<T> start_waiting(Fixture& f, Future<T> future) {
  // On a timeout the error is the unfinished future itself, which is why it can be handed back to
  // the caller and polled further.
  auto pending = f.loop.background.block_with_timeout(1ns, std::move(future));
  EXPECT_FALSE(pending.has_value()) << "it should still be waiting";
  return std::move(pending).error();
}

// Whether `future` is still waiting, after one more poll.
template <typename T>
bool still_waiting(Fixture& f, Future<T>& future) {
  auto pending = f.loop.background.block_with_timeout(1ns, std::move(future));
  // The result is dropped here and the future has been moved from, so a caller that gets false
  // must not wait on it again.
  if (pending) return false;
  future = std::move(pending).error();
  return true;
}

// Connections go back to their pool on their own thread: waits until every
// one is back.
void wait_until_all_idle(const Pool& pool) {
  // A limit in real time, so a connection that is never given back ends the run with a message
  // instead of spinning forever.
  const auto give_up = std::chrono::steady_clock::now() + xruntime::testing::kHang;
  while (pool.num_idle() != pool.size()) {
    if (std::chrono::steady_clock::now() > give_up) xlog::fatal("connections were not given back");
    std::this_thread::yield();
  }
}

Pool connect(Fixture& f, PoolOptions options = {}) {
  return f.run(call_owned([&f, options = std::move(options)]() -> Future<Pool> {
    co_return ok(co_await Pool::connect(f.options(), options));
  }));
}

Future<xstd::Result<Connection>> acquire(Pool pool) { return pool.acquire(); }

TEST(Pool, WaitersAreServedInTheOrderTheyCame) {
  Fixture f;
  const Pool pool = connect(f);
  auto held = f.run(call_owned([pool]() -> Future<std::vector<Connection>> {
    std::vector<Connection> all;
    // Ten held at once use up a pool with default options, so the next acquire has to queue.
    for (int i = 0; i < 10; ++i) all.push_back(ok(co_await pool.acquire()));
    co_return all;
  }));
  EXPECT_EQ(pool.size(), 10u);

  auto eleventh = start_waiting(f, acquire(pool));
  auto twelfth = start_waiting(f, acquire(pool));
  // Destroying one held connection frees exactly one place, which must go to the eleventh.
  held.pop_back();
  // Kept in a variable on purpose: dropping it would free another connection, and the twelfth
  // could be served before the check below.
  const auto served_first = f.loop.wait(std::move(eleventh));
  EXPECT_TRUE(served_first.has_value());
  ASSERT_TRUE(still_waiting(f, twelfth));
  held.pop_back();
  EXPECT_TRUE(f.loop.wait(std::move(twelfth)).has_value());
  EXPECT_EQ(pool.size(), 10u);
}

TEST(Pool, AnAcquireGivesUpAtItsTimeout) {
  Fixture f;
  const auto clock = std::make_shared<ManualClock>();
  const Pool pool = connect(f, {.max_connections = 1, .acquire_timeout = 5s, .clock = clock});
  // Held in an optional so that it can be given back later by a reset, while the test goes on.
  std::optional<Connection> held = f.run(acquire(pool)).value();

  auto waiting = start_waiting(f, acquire(pool));
  clock->advance(4s);
  ASSERT_TRUE(still_waiting(f, waiting));
  // 4s and 1s make exactly 5s: reaching the limit is enough, it need not be passed.
  clock->advance(1s);
  const auto timed_out = f.loop.wait(std::move(waiting));
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_EQ(timed_out.error().message(), "timed out after 5s waiting for a database connection");

  // The waiter that left takes nothing with it.
  held.reset();
  EXPECT_TRUE(f.run(acquire(pool)).has_value());
}

TEST(Pool, ConnectionsAreRecycledByIdleTimeAndAge) {
  struct Case {
    const char* label;
    bool in_use;  // checked out while the clock moves
    std::chrono::seconds advance;
    bool same_connection;
  };
  // The limits come from the default options: 600s idle and 1800s of age. The case with 1799s in
  // use goes far beyond 600s and still keeps its connection, so time checked out does not count as
  // idle.
  const Case cases[] = {
      {"idle short of the idle timeout", false, 599s, true},
      {"idle for the idle timeout", false, 600s, false},
      {"in use short of the lifetime", true, 1799s, true},
      {"in use for the lifetime", true, 1800s, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    const auto clock = std::make_shared<ManualClock>();
    const Pool pool = connect(f, {.max_connections = 1, .clock = clock});
    {
      auto connection = f.run(acquire(pool)).value();
      // Temporary tables belong to one connection.
      f.run(call_owned([&]() -> Future<void> { ok(co_await connection.execute(Statement("CREATE TEMP TABLE mark (x)"))); }));
      if (c.in_use) clock->advance(c.advance);
    }
    if (!c.in_use) {
      // The connection must be back before the clock moves; otherwise its idle time could begin
      // after the advance and count as zero.
      wait_until_all_idle(pool);
      clock->advance(c.advance);
    }
    const auto marked = f.run(call_owned([pool]() -> Future<std::int64_t> {
      auto connection = ok(co_await pool.acquire());
      co_return co_await count(&connection, "SELECT count(*) FROM temp.sqlite_master WHERE name = 'mark'");
    }));
    // The temporary table is visible only to the connection that made it, so a count of 1 means
    // the same connection came back and 0 means a new one.
    EXPECT_EQ(marked == 1, c.same_connection) << c.label;
    // An expired connection is replaced, not joined by a second one.
    EXPECT_EQ(pool.size(), 1u) << c.label;
  }
}

TEST(Pool, ClosingServesWhatIsQueuedLetsWorkInFlightFinishAndRefusesTheRest) {
  Fixture f;
  const Pool pool = connect(f, {.max_connections = 1});
  // Only the transaction is returned, and it keeps the pool's single connection checked out after
  // the local variable is gone; the queued acquire below has to wait for it.
  auto in_flight = f.run(call_owned([pool]() -> Future<Transaction> {
    auto connection = ok(co_await pool.acquire());
    ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
    auto transaction = ok(co_await connection.begin());
    ok(co_await transaction.execute(Statement("INSERT INTO t (v) VALUES ('in flight')")));
    co_return transaction;
  }));
  auto queued = start_waiting(f, call_owned([pool]() -> Future<void> {
    auto connection = ok(co_await pool.acquire());
    ok(co_await connection.execute(Statement("INSERT INTO t (v) VALUES ('queued')")));
  }));
  // Must come after the queued work has taken its place, since an acquire that arrives once
  // closing has begun is refused.
  auto closing = start_waiting(f, pool.close());

  const auto refused = f.run(acquire(pool));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "the database pool is closed");

  // The commit sets off the rest in turn: the connection is freed, the queued insert gets it, and
  // closing ends when that one is back too.
  f.run(call_owned([&]() -> Future<void> { ok(co_await std::move(in_flight).commit()); }));
  f.loop.wait(std::move(queued));
  f.loop.wait(std::move(closing));
  EXPECT_EQ(pool.size(), 0u);

  // Reads through a connection of its own, as the pool is closed by now. The rowid order shows
  // which insert came first.
  const auto stored = f.run(call_owned([&]() -> Future<std::vector<std::string>> {
    auto connection = ok(co_await Connection::open(f.options()));
    std::vector<std::string> values;
    for (const auto& row : ok(co_await connection.fetch_all(Statement("SELECT v FROM t ORDER BY rowid")))) {
      values.push_back(ok(row.get<std::string>("v")));
    }
    co_return values;
  }));
  EXPECT_EQ(stored, (std::vector<std::string>{"in flight", "queued"}));
}

TEST(Pool, ClosingAnIdlePoolClosesEveryConnection) {
  Fixture f;
  const Pool pool = connect(f);
  // Both are held at the same time, so the second acquire cannot reuse the first connection and at
  // least two are opened.
  f.run(call_owned([pool]() -> Future<void> {
    auto a = ok(co_await pool.acquire());
    auto b = ok(co_await pool.acquire());
  }));
  wait_until_all_idle(pool);
  EXPECT_GE(pool.num_idle(), 2u);
  f.loop.wait(pool.close());
  EXPECT_TRUE(pool.is_closed());
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.num_idle(), 0u);
}

Future<void> write_in_a_transaction(Pool pool, xruntime::Oneshot<bool>::Sender begun) {
  auto connection = ok(co_await pool.acquire());
  auto transaction = ok(co_await connection.begin());
  // Sent after the transaction has begun and before the insert, so the receiver knows there is
  // something to roll back.
  std::move(begun).send(true);
  // Waits for the blocker's write lock; the task is dropped meanwhile.
  ok(co_await transaction.execute(Statement("INSERT INTO t (v) VALUES ('dropped task')")));
  // Not reached in the test below, because the task is aborted while it waits for the insert.
  ok(co_await std::move(transaction).commit());
}

TEST(Pool, ADroppedTasksConnectionComesBackRolledBackOnlyOnceItsStatementEnded) {
  Fixture f;
  const Pool pool = connect(f, {.max_connections = 1});
  auto blocker = f.run(call_owned([&]() -> Future<Connection> {
    auto connection = ok(co_await Connection::open(f.options()));
    ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
    // IMMEDIATE takes the write lock at once, and it stays taken until the COMMIT near the end of
    // the test, which keeps the other insert waiting.
    ok(co_await connection.execute(Statement("BEGIN IMMEDIATE")));
    ok(co_await connection.execute(Statement("INSERT INTO t (v) VALUES ('blocker')")));
    co_return connection;
  }));

  auto [begun, began] = xruntime::Oneshot<bool>::open();
  auto writer = f.runtime.spawn(write_in_a_transaction(pool, std::move(begun)));
  // Without this wait the abort could come before the transaction exists, and there would be
  // nothing to roll back.
  f.loop.wait(call_owned([&]() -> Future<void> { co_await std::move(began); }));
  // The task stops at its await; its insert, sent already, still runs.
  writer.abort_handle().abort();
  // The pool has one connection, so that this still waits shows the dropped task's connection is
  // not handed on while its insert runs.
  auto next = start_waiting(f, call_owned([pool]() -> Future<std::vector<std::int64_t>> {
    auto connection = ok(co_await pool.acquire());
    const auto dropped = co_await count(&connection, "SELECT count(*) FROM t WHERE v = 'dropped task'");
    const auto blocked = co_await count(&connection, "SELECT count(*) FROM t WHERE v = 'blocker'");
    co_return std::vector<std::int64_t>{dropped, blocked};
  }));

  // Releases the lock: the stranded insert can now end, its transaction is rolled back, and only
  // then is the connection given to the waiter.
  f.run(call_owned([&]() -> Future<void> { ok(co_await blocker.execute(Statement("COMMIT"))); }));
  // No row from the dropped task, and one from the blocker, whose commit went through.
  EXPECT_EQ(f.loop.wait(std::move(next)), (std::vector<std::int64_t>{0, 1}));
}

}  // namespace
}  // namespace xdb::tests
