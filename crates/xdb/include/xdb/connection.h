#pragma once

// Connections and transactions: the statement layer of every database task.
//
// A Connection is a move-only handle to one SQLite connection. Each
// connection lives on a thread of its own, which opens it, runs the
// statements sent to it one at a time in the order they were sent, and
// closes it: SQLite work never runs on the runtime's workers or the main
// thread. A statement call returns a Future that sends the statement to that
// thread when it is first polled and completes with the outcome; callers
// co_await it from any executor.
//
//   xstd::Result<xdb::Connection> connection = co_await pool.acquire();
//   XCO_TRY(connection);
//   auto rows = co_await connection->fetch_all(xdb::Statement(kSelectPrompts));
//
// Life cycle
// - A Connection comes from Pool::acquire (pooled) or Connection::open (a
//   connection of its own).
// - Dropping it gives a pooled connection back to its pool and closes one of
//   its own. Either happens on the connection's thread after every statement
//   sent before, so a task dropped while its statement runs gives the
//   connection back only when the statement has ended. A connection given
//   back while a transaction is open on it is rolled back first.
// - A statement's Future holds the connection until the statement has ended,
//   whatever happens to the Connection handle meanwhile.
//
// Transactions
// - begin() runs BEGIN and returns a Transaction: a move-only handle that
//   runs statements on the same connection and keeps it checked out while it
//   lives. commit() and rollback() consume it. Dropped while open, it sends a
//   ROLLBACK, which runs after the statements sent before it.
//
// Threads: handles and their Futures may be used, awaited and dropped on any
// thread, by one task at a time each.
//
// Outcomes: every statement yields an xstd::Result; SQLite's errors read
// "<SQLite's message> (code <extended result code>)". Using a moved-from
// handle stops the program.
//
// Log (target "xdb::statement"): every statement at debug level as its SQL
// text with placeholders (never the bound values), the rows it changed and
// returned and its duration; at warn level when it took longer than
// ConnectOptions::slow_statement.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xdb/row.h"
#include "xdb/statement.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xdb {

namespace detail {
class Lease;
}

class Transaction;

struct ConnectOptions {
  enum class JournalMode : std::uint8_t {
    Unchanged,  // as the file has it
    Wal,        // switched to write-ahead logging, which the file keeps
  };

  std::filesystem::path path;
  // A missing file is created, readable and writable by its owner alone.
  bool create_if_missing = false;
  // Opened for reading alone, for this reason (the file or its folder may
  // not be written): every write fails with xdb::read_only_error. A file in
  // a folder that takes no new files, and has no write-ahead log files
  // beside it, is read as immutable: nothing else can change it either.
  std::optional<std::string> read_only_because = std::nullopt;
  JournalMode journal_mode = JournalMode::Unchanged;
  bool foreign_keys = true;
  std::chrono::milliseconds busy_timeout{5000};
  // Prepared statements kept per connection, least recently used dropped first.
  std::size_t statement_cache_capacity = 100;
  std::chrono::milliseconds slow_statement{1000};
};

// What a statement run with execute() did.
struct ExecResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_rowid = 0;
};

// The statement calls shared by Connection and Transaction, and a copyable
// handle on them: a coroutine takes a Queries by value where it would
// otherwise hold a reference to its caller's Connection or Transaction
// across suspension.
//
//   Future<Result<void>> rename(xdb::Queries queries, std::int64_t id, std::string name);
//   co_await rename(*transaction, id, name);   // runs inside the transaction
//
// A copy runs its statements on the same connection, after those sent
// before, and shares the lease: the connection stays checked out while any
// copy lives. A copy made from a Transaction runs inside the transaction
// while it is open; once it is committed or rolled back, the copy's
// statements run outside it. Copy for the length of a call, not to keep.
class Queries {
 public:
  Queries(const Queries&) = default;
  Queries& operator=(const Queries&) = default;
  Queries(Queries&&) noexcept = default;
  Queries& operator=(Queries&&) noexcept = default;
  ~Queries() = default;

  zuda::future::Future<xstd::Result<ExecResult>> execute(Statement statement) const;
  // Every row, also of a write with a RETURNING clause.
  zuda::future::Future<xstd::Result<std::vector<Row>>> fetch_all(Statement statement) const;
  // The first row, or none; a write's changes are made all the same.
  zuda::future::Future<xstd::Result<std::optional<Row>>> fetch_optional(Statement statement) const;
  // The first row; no row is the error "no row returned".
  zuda::future::Future<xstd::Result<Row>> fetch_one(Statement statement) const;

 protected:
  explicit Queries(std::shared_ptr<detail::Lease> lease) : lease_(std::move(lease)) {}

  // Each stops the program for a moved-from handle.
  const std::shared_ptr<detail::Lease>& lease() const;
  std::shared_ptr<detail::Lease> take_lease();
  bool has_lease() const { return lease_ != nullptr; }

 private:
  std::shared_ptr<detail::Lease> lease_;
};

class Connection : public Queries {
 public:
  // Opens a connection of its own on a new thread.
  static zuda::future::Future<xstd::Result<Connection>> open(ConnectOptions options);

  // For the pool: a handle on an opened connection.
  explicit Connection(std::shared_ptr<detail::Lease> lease) : Queries(std::move(lease)) {}
  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;

  zuda::future::Future<xstd::Result<Transaction>> begin() const;

  // Closes the connection after the statements sent before (a pooled one
  // leaves its pool); completes once it is closed.
  zuda::future::Future<void> close() &&;
};

class Transaction : public Queries {
 public:
  Transaction(Transaction&& other) noexcept
      : Queries(std::move(other)), open_(std::exchange(other.open_, false)) {}
  Transaction& operator=(Transaction&& other) noexcept;
  ~Transaction();

  // A failed COMMIT leaves the transaction open; it is then rolled back.
  zuda::future::Future<xstd::Result<void>> commit() &&;
  zuda::future::Future<xstd::Result<void>> rollback() &&;

 private:
  friend class Connection;
  explicit Transaction(std::shared_ptr<detail::Lease> lease) : Queries(std::move(lease)) {}

  static zuda::future::Future<xstd::Result<Transaction>> begin(std::shared_ptr<detail::Lease> lease);

  static zuda::future::Future<xstd::Result<void>> finish(Transaction transaction, const char* sql);
  void roll_back_if_open();

  bool open_ = true;
};

}  // namespace xdb
