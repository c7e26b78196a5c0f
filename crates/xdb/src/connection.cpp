/*
 * Carries statements from a handle to the worker that runs them on its Session, and brings the
 * results back as futures. Connections and transactions share a lease on that worker. A statement
 * under way holds a reference too, so the connection goes back to its pool, or its worker stops,
 * only after the last of them lets go. Destructors cannot wait, so they post their rollback as a
 * job, while commit, rollback and close are awaited.
 */
#include "xdb/connection.h"

#include <utility>

#include "pool_core.h"
#include "worker.h"
#include "xlog/fatal.h"
#include "xruntime/oneshot.h"
#include "xstd/co_try.h"

namespace xdb {

using detail::Lease;
using detail::Session;
using zuda::future::Future;

namespace detail {

Lease::~Lease() {
  if (closed_ || !member_.worker) return;
  if (!pool_) {
    member_.worker->stop();
    return;
  }
  // The rollback comes before the connection goes back, so the next acquirer does not start inside
  // an old transaction. The job holds a copy of member_: if post() refuses it, the original is
  // still there to discard.
  const bool posted = member_.worker->post([member = member_, pool = pool_](Session& session) mutable {
    session.roll_back_open_transaction();
    pool->give_back(std::move(member));
  });
  // A worker that has stopped cannot give its connection back: it is gone.
  if (!posted) pool_->discard(std::move(member_));
}

void Lease::close(Worker::Callback closed) {
  // Set first, so the destructor does not hand back or stop the same worker again.
  closed_ = true;
  if (pool_) {
    pool_->discard(std::move(member_), std::move(closed));
  } else {
    member_.worker->stop(std::move(closed));
  }
}

Future<xstd::Result<std::shared_ptr<Worker>>> open_worker(ConnectOptions options) {
  auto [sender, receiver] = xruntime::Oneshot<xstd::Result<void>>::open();
  auto worker = Worker::start(std::move(options), std::move(sender));
  XCO_TRY(worker);
  auto opened = co_await std::move(receiver);
  // Two results are nested: the outer one is empty when the worker ended without reporting, the
  // inner one holds the outcome of opening.
  if (!opened) co_return xstd::fail("the connection's thread ended");
  XCO_TRY(*opened);
  co_return std::move(*worker);
}

}  // namespace detail

namespace {

// Holds the lease until the work has run: the connection stays checked out
// for the statement even when its handle is dropped meanwhile.
template <typename T>
Future<xstd::Result<T>> run_leased(std::shared_ptr<Lease> lease,
                                   std::move_only_function<xstd::Result<T>(Session&)> work) {
  co_return co_await detail::run_on<T>(lease->worker(), std::move(work));
}

Future<void> close_lease(std::shared_ptr<Lease> lease) {
  auto [sender, receiver] = xruntime::Oneshot<bool>::open();
  lease->close([sender = std::move(sender)]() mutable { std::move(sender).send(true); });
  // If this was the last reference, the destructor finds closed_ set and does nothing more.
  lease.reset();
  co_await std::move(receiver);
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

const std::shared_ptr<Lease>& Queries::lease() const {
  if (!lease_) xlog::fatal("a moved-from database connection was used");
  return lease_;
}

std::shared_ptr<Lease> Queries::take_lease() {
  // Called for its check: a moved-from handle ends in the fatal error here instead of yielding a
  // null lease.
  lease();
  return std::move(lease_);
}

Future<xstd::Result<ExecResult>> Queries::execute(Statement statement) const {
  // The future takes its own lease reference and the statement, so it does not need this object to
  // outlive it.
  return run_leased<ExecResult>(lease(), [statement = std::move(statement)](Session& session) {
    return session.execute(statement);
  });
}

Future<xstd::Result<std::vector<Row>>> Queries::fetch_all(Statement statement) const {
  return run_leased<std::vector<Row>>(lease(), [statement = std::move(statement)](Session& session) {
    return session.fetch(statement, SIZE_MAX);
  });
}

Future<xstd::Result<std::optional<Row>>> Queries::fetch_optional(Statement statement) const {
  return run_leased<std::optional<Row>>(
      lease(), [statement = std::move(statement)](Session& session) -> xstd::Result<std::optional<Row>> {
        // At most one row is asked for, so a query that matches three rows yields the first and
        // reports no error.
        auto rows = session.fetch(statement, 1);
        if (!rows) return std::unexpected(std::move(rows).error());
        if (rows->empty()) return std::nullopt;
        return std::move(rows->front());
      });
}

Future<xstd::Result<Row>> Queries::fetch_one(Statement statement) const {
  return run_leased<Row>(lease(), [statement = std::move(statement)](Session& session) -> xstd::Result<Row> {
    auto rows = session.fetch(statement, 1);
    if (!rows) return std::unexpected(std::move(rows).error());
    if (rows->empty()) return xstd::fail("no row returned");
    return std::move(rows->front());
  });
}

// ---------------------------------------------------------------------------
// Connection

Future<xstd::Result<Connection>> Connection::open(ConnectOptions options) {
  auto worker = co_await detail::open_worker(std::move(options));
  XCO_TRY(worker);
  co_return Connection(std::make_shared<Lease>(std::move(*worker)));
}

Future<xstd::Result<Transaction>> Connection::begin() const { return Transaction::begin(lease()); }

Future<void> Connection::close() && { return close_lease(take_lease()); }

// ---------------------------------------------------------------------------
// Transaction

Transaction& Transaction::operator=(Transaction&& other) noexcept {
  if (this != &other) {
    // The transaction held so far must be rolled back while its lease is still here, because the
    // base assignment replaces it.
    roll_back_if_open();
    Queries::operator=(std::move(other));
    // Leaves `other` with nothing to roll back.
    open_ = std::exchange(other.open_, false);
  }
  return *this;
}

Transaction::~Transaction() { roll_back_if_open(); }

Future<xstd::Result<void>> Transaction::commit() && { return finish(std::move(*this), "COMMIT"); }

Future<xstd::Result<void>> Transaction::rollback() && { return finish(std::move(*this), "ROLLBACK"); }

Future<xstd::Result<Transaction>> Transaction::begin(std::shared_ptr<Lease> lease) {
  auto beginning = detail::run_on<ExecResult>(lease->worker(),
                                              [](Session& session) { return session.execute(Statement("BEGIN")); });
  auto begun = co_await std::move(beginning);
  XCO_TRY(begun);
  co_return Transaction(std::move(lease));
}

Future<xstd::Result<void>> Transaction::finish(Transaction transaction, const char* sql) {
  auto finished = co_await transaction.execute(Statement(sql));
  // Returning here leaves open_ set, so a COMMIT that failed is followed by a rollback from the
  // destructor of `transaction`.
  XCO_TRY(finished);
  transaction.open_ = false;
  co_return xstd::Result<void>();
}

void Transaction::roll_back_if_open() {
  if (!open_ || !has_lease()) return;
  open_ = false;
  // Runs after the statements sent before; nobody waits for it.
  lease()->worker()->post([](Session& session) { session.roll_back_open_transaction(); });
}

}  // namespace xdb
