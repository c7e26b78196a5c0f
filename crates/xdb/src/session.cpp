/*
 * Runs SQL on one SQLite connection: opens the file, prepares each statement or takes it from a
 * cache, binds its values, steps it, gathers rows and logs the outcome with its time. execute()
 * and fetch() both go through run(), and SQLite's failures there through error(), which adds a
 * readable cause. The connection is opened without SQLite's own mutex, so a session must be used
 * by one thread at a time. What sessions on the same file do share is its damage mark: error()
 * sets it, run() then refuses writes, and the destructor leaves the write-ahead log alone.
 */
#include "session.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "damage_mark.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"
#include "xstd/time.h"

namespace xdb::detail {
namespace {

constexpr std::string_view kSessionLogTarget = "xdb::statement";

// A comment counts as text here, so SQL with a comment after its closing semicolon is refused by
// prepare().
bool is_blank(const char* text) {
  for (; *text != '\0'; ++text) {
    if (std::isspace(static_cast<unsigned char>(*text)) == 0) return false;
  }
  return true;
}

Value column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      // The text is fetched before its length: the first call may convert the value to UTF-8, and
      // the length must be that of the converted text. Using the length also keeps zero bytes
      // inside the text.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    case SQLITE_BLOB: {
      // SQLite returns a null pointer for an empty blob; with a length of 0 the range is then
      // empty.
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      return Value(Blob(bytes, bytes + sqlite3_column_bytes(statement, column)));
    }
    default: return Value();
  }
}

// SQLite numbers placeholders from 1, so `index` is one more than the value's position.
int bind(sqlite3_stmt* statement, int index, const Value& value) {
  switch (value.storage_class()) {
    case StorageClass::Null: return sqlite3_bind_null(statement, index);
    case StorageClass::Integer: return sqlite3_bind_int64(statement, index, value.integer());
    case StorageClass::Real: return sqlite3_bind_double(statement, index, value.real());
    case StorageClass::Text:
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive the call.
      return sqlite3_bind_text64(statement, index, value.text().data(), value.text().size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    case StorageClass::Blob:
      return sqlite3_bind_blob64(statement, index, value.blob().data(), value.blob().size(), SQLITE_TRANSIENT);
  }
  return SQLITE_MISUSE;
}

// Without its write-ahead log's index beside it, SQLite would have to make
// one to read the file; a folder that takes no new file leaves reading it
// as immutable the only way.
bool reads_as_immutable(const std::filesystem::path& path) {
  const std::string index = path.native() + "-shm";
  return ::access(path.parent_path().c_str(), W_OK) != 0 && ::access(index.c_str(), F_OK) != 0;
}

// The file as an SQLite URI, read without locks as a file nothing changes.
std::string immutable_uri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (const char c : path.native()) {
    // These three have a meaning in a URI: an escape, the start of the query and the start of the
    // fragment. The path a#1.db becomes file:a%231.db?immutable=1.
    if (c == '%' || c == '?' || c == '#') {
      uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

// ---------------------------------------------------------------------------
// StatementCache

sqlite3_stmt* StatementCache::find(const std::string& sql) {
  const auto found = by_sql_.find(sql);
  if (found == by_sql_.end()) return nullptr;
  // Moves the entry to the front, which marks it as the latest used. Splicing keeps list iterators
  // valid, so the map needs no change.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->statement;
}

// True means the cache now owns the statement; on false it stays the caller's to finalize. The
// text must not be in the cache yet, which prepare() ensures by calling find() first.
bool StatementCache::insert(const std::string& sql, sqlite3_stmt* statement) {
  if (capacity_ == 0) return false;
  // The entry at the back was used longest ago. With room for two and A used before B, inserting C
  // finalizes A. The map entry is erased first, while the text it is looked up by still exists.
  if (entries_.size() == capacity_) {
    by_sql_.erase(entries_.back().sql);
    sqlite3_finalize(entries_.back().statement);
    entries_.pop_back();
  }
  entries_.push_front(Entry{.sql = sql, .statement = statement});
  by_sql_.emplace(entries_.front().sql, entries_.begin());
  return true;
}

void StatementCache::clear() {
  by_sql_.clear();
  for (const auto& entry : entries_) sqlite3_finalize(entry.statement);
  entries_.clear();
}

// ---------------------------------------------------------------------------
// Session

// A statement in use: reset for its next use when it is cached, finalized
// when it is not.
class Session::Prepared {
 public:
  Prepared(sqlite3_stmt* statement, bool cached) : statement_(statement), cached_(cached) {}
  // The moved-from object holds null and its destructor does nothing, so the statement is released
  // once.
  Prepared(Prepared&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)), cached_(other.cached_) {}
  Prepared& operator=(Prepared&&) = delete;
  ~Prepared() {
    if (statement_ == nullptr) return;
    if (cached_) {
      // A SELECT stopped before its end keeps its read transaction open until it is reset.
      // Clearing the bindings frees the copied values and keeps them out of the next use.
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    } else {
      sqlite3_finalize(statement_);
    }
  }

  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
  bool cached_;
};

Session::Session(sqlite3* db, const ConnectOptions& options)
    : db_(db),
      path_(options.path),
      mark_(file_mark(options.path)),
      read_only_because_(options.read_only_because),
      cache_(options.statement_cache_capacity),
      slow_statement_(options.slow_statement) {}

// The null left in the other session tells its destructor that the connection has a new owner.
Session::Session(Session&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      path_(std::move(other.path_)),
      mark_(std::move(other.mark_)),
      read_only_because_(std::move(other.read_only_because_)),
      cache_(std::move(other.cache_)),
      slow_statement_(other.slow_statement_) {}

Session::~Session() {
  if (db_ == nullptr) return;
  // Cached statements are finalized first: sqlite3_close_v2 keeps a connection open in the
  // background as long as it has statements left.
  cache_.clear();
  // The last connection to close would copy the write-ahead log into the
  // file: a damaged file is left as it was found.
  if (mark_->damage() != Damage::None) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db_);
}

xstd::Result<Session> Session::open(const ConnectOptions& options) {
  // Extended result codes are asked for from the start, so a failure to open is reported with its
  // precise code too.
  int flags = (options.read_only_because ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
              SQLITE_OPEN_EXRESCODE;
  std::string name = options.path.native();
  if (options.read_only_because && reads_as_immutable(options.path)) {
    // Makes SQLite read the name as a URI, which is what gives immutable=1 its effect.
    flags |= SQLITE_OPEN_URI;
    name = immutable_uri(options.path);
  }
  if (options.create_if_missing) {
    // Created for its owner alone; SQLite gives its journal files the same mode.
    const int file = ::open(options.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without O_EXCL an existing file is opened as it is, its content and mode untouched. A new
    // file is empty, which SQLite accepts as an empty database.
    if (file < 0) return xstd::fail("{} (os error {})", std::strerror(errno), errno);
    ::close(file);
    flags |= SQLITE_OPEN_CREATE;
  }
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (opened != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails, and it holds the better
    // message, so that is read before the close. The pointer is null when memory ran out; the
    // general text is used then, and closing null does nothing.
    auto failure = xstd::fail("{} (code {})", db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened), opened);
    sqlite3_close_v2(db);
    return failure;
  }
  // From here the session owns the connection, so the early returns below close it.
  Session session(db, options);
  // Set before the first statement, so that those below already wait for a lock held by another
  // connection.
  sqlite3_busy_timeout(db, static_cast<int>(options.busy_timeout.count()));
  if (options.foreign_keys) {
    if (auto set = session.execute(Statement("PRAGMA foreign_keys = ON")); !set) return std::unexpected(set.error());
  }
  if (options.journal_mode == ConnectOptions::JournalMode::Wal) {
    if (auto set = session.fetch(Statement("PRAGMA journal_mode = WAL"), 1); !set) return std::unexpected(set.error());
  }
  // Reading the schema fails now, not at the first statement, when the file
  // is not a database.
  if (auto read = session.fetch(Statement("SELECT 1 FROM sqlite_master LIMIT 1"), 1); !read) {
    return std::unexpected(read.error());
  }
  return session;
}

// Without a row vector, rows the statement yields are stepped over and dropped.
xstd::Result<ExecResult> Session::execute(const Statement& statement) { return run(statement, 0, nullptr); }

xstd::Result<std::vector<Row>> Session::fetch(const Statement& statement, std::size_t max_rows) {
  std::vector<Row> rows;
  if (auto ran = run(statement, max_rows, &rows); !ran) return std::unexpected(std::move(ran).error());
  return rows;
}

void Session::roll_back_open_transaction() {
  // Non-zero means no transaction is open. SQLite ends one by itself after some errors, such as a
  // full disk, and a ROLLBACK would then fail.
  if (sqlite3_get_autocommit(db_) != 0) return;
  XLOG_DEBUG_T(kSessionLogTarget, "rolling back a transaction left open");
  // A failed ROLLBACK is logged by the statement log; there is no one to tell.
  (void)execute(Statement("ROLLBACK"));
}

xstd::Result<Session::Prepared> Session::prepare(const std::string& sql) {
  // The lookup is by exact text: the same SQL spaced differently is prepared and cached apart.
  if (sqlite3_stmt* cached = cache_.find(sql)) return Prepared(cached, true);
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  // Passing the length with its final zero byte spares SQLite a copy of the text. The flag tells
  // it that the statement will be kept for long.
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1), SQLITE_PREPARE_PERSISTENT, &statement,
                         &tail) != SQLITE_OK) {
    return error();
  }
  // Empty text or a lone comment prepares without error but yields no statement.
  if (statement == nullptr) return xstd::fail("the SQL text holds no statement");
  // SQLite prepares the first statement and points `tail` at the rest. "DELETE FROM t; " passes,
  // while "DELETE FROM t; DELETE FROM u" is refused, since its second half would otherwise be
  // dropped in silence.
  if (!is_blank(tail)) {
    sqlite3_finalize(statement);
    return xstd::fail("the SQL text holds more than one statement");
  }
  const bool cached = cache_.insert(sql, statement);
  return Prepared(statement, cached);
}

xstd::Result<ExecResult> Session::run(const Statement& statement, std::size_t max_rows, std::vector<Row>* rows) {
  const auto started = std::chrono::steady_clock::now();
  const auto changes_before = sqlite3_total_changes64(db_);

  // In a lambda so that each early return still reaches the timing and logging below. The prepared
  // statement is released as the lambda ends, after error() has read SQLite's message and before
  // the time is taken.
  auto outcome = [&]() -> xstd::Result<ExecResult> {
    auto prepared = prepare(statement.sql());
    if (!prepared) return std::unexpected(std::move(prepared).error());
    sqlite3_stmt* stmt = prepared->get();
    if (writes(stmt)) {
      // The wait comes before the test, because a check still running may be about to mark the
      // file. Reads skip both and go on even when the file is damaged.
      mark_->wait_for_checks();
      if (mark_->damage() != Damage::None) return std::unexpected(damaged_file_error(path_));
    }

    const auto values = statement.values();
    const int placeholders = sqlite3_bind_parameter_count(stmt);
    // SQLite treats an unbound placeholder as NULL, so too few values would otherwise go through
    // unnoticed. The count is the highest placeholder number: a lone ?3 needs three values.
    if (static_cast<std::size_t>(placeholders) != values.size()) {
      return xstd::fail("the statement has {} placeholders but {} values are bound", placeholders, values.size());
    }
    for (std::size_t index = 0; index < values.size(); ++index) {
      if (bind(stmt, static_cast<int>(index + 1), values[index]) != SQLITE_OK) return error();
    }

    // A write is stepped to its end even past the rows wanted: outside a
    // transaction it commits only there, and a commit that fails (a full
    // disk, a deferred constraint) must fail the statement. Left to the
    // reset, the failure would go unseen and the caller would hold the id
    // of a row that was never stored.
    const bool stops_early = sqlite3_stmt_readonly(stmt) != 0;
    std::shared_ptr<const std::vector<std::string>> columns;
    for (;;) {
      // With max_rows at 1, a SELECT stops after its first row without another step. An INSERT
      // with RETURNING that yields three rows keeps the first and is stepped through the other two
      // to SQLITE_DONE.
      const bool has_enough = rows != nullptr && rows->size() == max_rows;
      if (has_enough && stops_early) break;
      const int stepped = sqlite3_step(stmt);
      if (stepped == SQLITE_DONE) break;
      if (stepped != SQLITE_ROW) return error();
      if (rows == nullptr || has_enough) continue;
      const int count = sqlite3_column_count(stmt);
      // The names are read once, at the first row, and shared by the rows of this result.
      if (!columns) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (int column = 0; column < count; ++column) names->emplace_back(sqlite3_column_name(stmt, column));
        columns = std::move(names);
      }
      std::vector<Value> values_of_row;
      values_of_row.reserve(static_cast<std::size_t>(count));
      for (int column = 0; column < count; ++column) values_of_row.push_back(column_value(stmt, column));
      rows->emplace_back(columns, std::move(values_of_row));
    }
    // Changes counted by this statement alone: sqlite3_changes keeps the
    // count of the last write when the statement itself writes nothing.
    const bool wrote = sqlite3_total_changes64(db_) != changes_before;
    // The row id is that of the connection's latest insert, so after a statement that inserts
    // nothing it still belongs to an earlier one.
    return ExecResult{
        .rows_affected = wrote ? static_cast<std::uint64_t>(sqlite3_changes64(db_)) : 0,
        .last_insert_rowid = sqlite3_last_insert_rowid(db_),
    };
  }();

  const auto elapsed = std::chrono::steady_clock::now() - started;
  // Duration alone sets the level: a statement that fails quickly is logged at debug level like
  // one that succeeds.
  const auto level = elapsed > slow_statement_ ? xlog::Level::Warn : xlog::Level::Debug;
  // Asked first to spare the quoting and formatting when the line would not be written.
  if (xlog::enabled(level, kSessionLogTarget)) {
    const std::string sql = xstd::debug_quoted(statement.sql());
    const std::string took = xstd::time::format_duration(elapsed);
    if (outcome) {
      XLOG_LOG_T(level, kSessionLogTarget, "statement, sql={}, rows_affected={}, rows_returned={}, elapsed={}", sql,
                 outcome->rows_affected, rows != nullptr ? rows->size() : 0, took);
    } else {
      XLOG_LOG_T(level, kSessionLogTarget, "statement, sql={}, error={}, elapsed={}", sql,
                 xstd::debug_quoted(outcome.error().message()), took);
    }
  }
  return outcome;
}

// Must be called right after the failing call, since the next SQLite call on this connection may
// replace both the code and the message.
std::unexpected<xstd::Error> Session::error() {
  const int code = sqlite3_extended_errcode(db_);
  auto failure = xstd::Error::format("{} (code {})", sqlite3_errmsg(db_), code);
  // The low byte of an extended code is its primary code: 1032, a kind of SQLITE_READONLY, gives
  // 1032 & 0xff = 8, SQLITE_READONLY itself. Masking thus catches the variants too.
  if ((code & 0xff) == SQLITE_FULL) {
    return std::unexpected(std::move(failure).context(disk_full_error(path_).message()));
  }
  if ((code & 0xff) == SQLITE_READONLY) {
    const std::string_view reason =
        read_only_because_ ? std::string_view(*read_only_because_) : "the file may not be written";
    return std::unexpected(std::move(failure).context(read_only_error(path_, reason).message()));
  }
  // These two codes are taken as damage to the file itself; other failures leave the mark as it
  // is.
  const Damage found = (code & 0xff) == SQLITE_CORRUPT ? Damage::Malformed
                       : (code & 0xff) == SQLITE_NOTADB ? Damage::NotADatabase
                                                        : Damage::None;
  if (found == Damage::None) return std::unexpected(std::move(failure));
  // Sessions on the same path share the mark, so from now on run() refuses writes on each of them,
  // not just on this one.
  mark_->mark_damaged(found);
  XLOG_ERROR_T(kSessionLogTarget, "{}: {}", damaged_file_error(path_), failure);
  return std::unexpected(std::move(failure).context(damaged_file_error(path_).message()));
}

// Decides which statements a damaged file refuses. Outside a transaction a COMMIT has nothing to
// store, so it counts as reading there.
bool Session::writes(sqlite3_stmt* statement) const {
  if (sqlite3_stmt_readonly(statement) == 0) return true;
  // Transaction control counts as reading; a COMMIT writes what the
  // transaction changed.
  if (sqlite3_get_autocommit(db_) != 0) return false;
  std::string_view sql = sqlite3_sql(statement);
  while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front())) != 0) sql.remove_prefix(1);
  // `word` must be in capitals, as only the statement's side is raised: "commit;" and "Commit"
  // both match COMMIT.
  const auto starts_with = [&](std::string_view word) {
    return sql.size() >= word.size() && std::equal(word.begin(), word.end(), sql.begin(), [](char a, char b) {
             return a == std::toupper(static_cast<unsigned char>(b));
           });
  };
  // END is SQLite's other word for COMMIT. ROLLBACK is left out, so a transaction on a damaged
  // file can still be rolled back.
  return starts_with("COMMIT") || starts_with("END");
}

}  // namespace xdb::detail
