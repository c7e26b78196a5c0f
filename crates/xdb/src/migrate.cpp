/*
 * Brings a database up to a given list of migrations over one connection, keeping a row for each
 * applied one in a table of its own. The table is made first if missing; then a row marked
 * unfinished, or a recorded version the list lacks, ends the run before anything is applied. After
 * that the list is walked in its own order: a recorded version has its checksum compared and is
 * passed over, a new one runs in a transaction together with its record. A failure therefore
 * leaves the migrations committed before it in place, and the next run goes on from there.
 */
#include "xdb/migrate.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "xlog/xlog.h"
#include "xstd/co_try.h"

namespace xdb {

using zuda::future::Future;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS _xdb_migrations ( version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
    "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, checksum BLOB NOT NULL, "
    "execution_time BIGINT NOT NULL )";
constexpr const char* kHasTable =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '_xdb_migrations'";
// kRecord writes TRUE alone, so a row found here was put or changed by something else.
constexpr const char* kFirstUnfinished =
    "SELECT version FROM _xdb_migrations WHERE success = false ORDER BY version LIMIT 1";
constexpr const char* kRecorded = "SELECT version, checksum FROM _xdb_migrations ORDER BY version";
// The row commits together with the migration's own changes, so it can say TRUE at once. The -1
// stands until kSetExecutionTime replaces it, and stays if the process ends in between.
constexpr const char* kRecord =
    "INSERT INTO _xdb_migrations ( version, description, success, checksum, execution_time ) "
    "VALUES ( ?, ?, TRUE, ?, -1 )";
constexpr const char* kSetExecutionTime = "UPDATE _xdb_migrations SET execution_time = ? WHERE version = ?";

// The checksum of each recorded version.
using Recorded = std::map<std::int64_t, Blob>;

xstd::Result<Recorded> read_recorded(const std::vector<Row>& rows) {
  Recorded recorded;
  for (const auto& row : rows) {
    auto version = row.get<std::int64_t>("version");
    if (!version) return std::unexpected(std::move(version).error());
    auto checksum = row.get<Blob>("checksum");
    if (!checksum) return std::unexpected(std::move(checksum).error());
    recorded.emplace(*version, std::move(*checksum));
  }
  return recorded;
}

}  // namespace

// The connection is taken by value and so lives in the coroutine until the run ends.
Future<xstd::Result<void>> migrate(std::vector<Migration> migrations, Connection connection) {
  XLOG_DEBUG_T("xdb::migrate", "xdb::migrate");

  // Made only when missing: a file whose migrations are all applied is only
  // read, so a read-only file opens, and nothing waits for a damage check.
  auto has_table = co_await connection.fetch_one(Statement(kHasTable));
  XCO_TRY(has_table);
  if (has_table->value(0) == Value(0)) {
    auto created = co_await connection.execute(Statement(kCreateTable));
    XCO_TRY(created);
  }

  auto unfinished = co_await connection.fetch_optional(Statement(kFirstUnfinished));
  XCO_TRY(unfinished);
  if (*unfinished) {
    auto version = (*unfinished)->get<std::int64_t>("version");
    XCO_TRY(version);
    co_return xstd::fail("migration {} is partially applied: repair the database and remove its row from _xdb_migrations",
                         *version);
  }

  // Read once and not updated below, so versions in the list must be unique: a second entry of a
  // new version would be run again, and the primary key would refuse its record.
  auto rows = co_await connection.fetch_all(Statement(kRecorded));
  XCO_TRY(rows);
  auto recorded = read_recorded(*rows);
  XCO_TRY(recorded);
  for (const auto& [version, checksum] : *recorded) {
    const bool listed = std::ranges::any_of(migrations, [&](const Migration& m) { return m.version == version; });
    if (!listed) co_return xstd::fail("migration {} was applied but is missing from the program's migrations", version);
  }

  for (const auto& migration : migrations) {
    if (const auto found = recorded->find(migration.version); found != recorded->end()) {
      // Compared when the walk gets here, not up front. With 1 and 3 recorded and 3 since
      // modified, a list of 1, 2, 3 applies 2 and then fails at 3.
      if (!std::ranges::equal(found->second, migration.checksum)) {
        co_return xstd::fail("migration {} was applied but has been modified since", migration.version);
      }
      continue;
    }

    // The statement and its record in one transaction, then the time it took.
    const auto failed = [&](xstd::Error error) {
      return std::unexpected(std::move(error).context(fmt::format("while applying migration {}", migration.version)));
    };
    const auto started = std::chrono::steady_clock::now();
    auto transaction = co_await connection.begin();
    if (!transaction) co_return failed(std::move(transaction).error());
    // Session::prepare takes one statement per text, so a migration's SQL must be a single
    // statement; a closing semicolon and white space may follow it.
    auto ran = co_await transaction->execute(Statement(migration.sql));
    if (!ran) co_return failed(std::move(ran).error());
    auto noted = co_await transaction->execute(Statement(kRecord)
                                                   .bind(migration.version)
                                                   .bind(migration.description)
                                                   .bind(Blob(migration.checksum.begin(), migration.checksum.end())));
    if (!noted) co_return failed(std::move(noted).error());
    auto committed = co_await std::move(*transaction).commit();
    if (!committed) co_return failed(std::move(committed).error());
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    // The time includes the commit, so it can be stored only afterwards, outside the transaction.
    // If this fails the migration is reported as failed but stays applied, and the next run passes
    // over it.
    auto timed = co_await connection.execute(
        Statement(kSetExecutionTime).bind(static_cast<std::int64_t>(elapsed.count())).bind(migration.version));
    if (!timed) co_return failed(std::move(timed).error());
  }
  co_return xstd::Result<void>();
}

}  // namespace xdb
