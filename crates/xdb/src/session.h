#pragma once

// The SQLite connection itself, used only by the thread serving its
// connection (worker.h), one thread at a time: opens the file, prepares (and
// caches) statements, binds, steps and logs them.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xdb/connection.h"
#include "xdb/damage.h"
#include "xdb/row.h"
#include "xdb/statement.h"
#include "xstd/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace xdb::detail {

class FileMark;

// Prepared statements by SQL text; the least recently used is finalized
// first when the cache is full.
class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  StatementCache(StatementCache&&) noexcept = default;
  StatementCache& operator=(StatementCache&&) = delete;
  ~StatementCache() { clear(); }

  // The cached statement for `sql`, made the most recently used; or null.
  sqlite3_stmt* find(const std::string& sql);
  // Keeps `statement`; false when the cache keeps nothing (the caller
  // finalizes it then).
  bool insert(const std::string& sql, sqlite3_stmt* statement);
  void clear();

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* statement;
  };

  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> by_sql_;
};

class Session {
 public:
  static xstd::Result<Session> open(const ConnectOptions& options);
  Session(Session&& other) noexcept;
  Session& operator=(Session&&) = delete;
  // Finalizes the cached statements and closes the connection.
  ~Session();

  xstd::Result<ExecResult> execute(const Statement& statement);
  // Up to `max_rows` rows. A write runs to its end all the same, so the
  // outcome of its commit is the statement's.
  xstd::Result<std::vector<Row>> fetch(const Statement& statement, std::size_t max_rows);

  // Rolls back the transaction open on the connection, if there is one.
  void roll_back_open_transaction();

 private:
  class Prepared;

  Session(sqlite3* db, const ConnectOptions& options);

  xstd::Result<ExecResult> run(const Statement& statement, std::size_t max_rows, std::vector<Row>* rows);
  xstd::Result<Prepared> prepare(const std::string& sql);
  // SQLite's error, under the reason a write failed (a full disk, a file
  // opened read-only); one that finds the file damaged marks it so.
  std::unexpected<xstd::Error> error();
  // Whether running `statement` would write to the file, or commit.
  bool writes(sqlite3_stmt* statement) const;

  sqlite3* db_;
  std::filesystem::path path_;
  std::shared_ptr<FileMark> mark_;
  std::optional<std::string> read_only_because_;
  StatementCache cache_;
  std::chrono::milliseconds slow_statement_;
};

}  // namespace xdb::detail
