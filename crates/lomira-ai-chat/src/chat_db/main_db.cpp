/*
 * Opens the process's one chat database in the background and gives out its connections. init()
 * starts open_main_db() on the runtime; that opens and migrates the file, then stores the pool or
 * the error with finish_opening(). A caller that comes sooner leaves a waker with poll() and is
 * woken by that store, so acquire() and begin() may be called before the file is open. The
 * outcome, the waiters and the started flag are guarded by lock_. At quit, close_main_db() lets
 * the write lanes empty before it closes the pool.
 */
#include "lomira_ai_chat/chat_db/main_db.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/migrate.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/paths.h"
#include "xdb/damage.h"
#include "xdb/init.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "zuda/app/app.h"

namespace lomira_ai_chat::chat_db {

using zuda::future::Future;

// constinit rules out a constructor run at startup, so no other static initializer can meet the
// object half made.
constinit MainDb MAIN_DB;

namespace {

constexpr std::string_view kMainDbLogTarget = "lomira_ai_chat::xdb::init";

// Logs only a check that could not be done; damage that was found is read later by trouble()
// through xdb::damage_of.
Future<void> log_failed_check(Future<xstd::Result<xdb::Damage>> checking) {
  auto checked = co_await std::move(checking);
  if (!checked) XLOG_ERROR_T(kMainDbLogTarget, "the database could not be checked for damage: {}", checked.error());
}

// Opens the file at MAIN_DB_PATH, starts its damage check and migrates it.
Future<xstd::Result<xdb::Pool>> open_and_migrate() {
  auto path = MAIN_DB_PATH();
  XCO_TRY(path);
  auto pool = co_await xdb::init(std::move(*path));
  XCO_TRY(pool);
  // Read by the time the first write comes, which waits for it; the reads
  // of the start go on meanwhile.
  if (const auto runtime = xruntime::Handle::try_current()) {
    [[maybe_unused]] auto detached = runtime->spawn(log_failed_check(xdb::check_for_damage(*pool)));
  }

  // Both failures, no connection and a failed migration, end up in this one result, so the single
  // exit below closes the pool for either.
  xstd::Result<void> migrated;
  auto connection = co_await pool->acquire();
  if (connection) {
    migrated = co_await migrate(std::move(*connection));
  } else {
    migrated = std::unexpected(std::move(connection).error());
  }
  if (!migrated) {
    // A database that is not fully migrated is never used.
    co_await pool->close();
    co_return std::unexpected(std::move(migrated).error());
  }
  XLOG_DEBUG_T(kMainDbLogTarget, "main db migrated");
  co_return std::move(*pool);
}

// Why the opening failed, in words for the user: what stands in the way
// first, then the file, which can be a long path.
std::string explained(const xstd::Error& error) {
  const auto path = MAIN_DB_PATH();
  // The system's reason names the folder.
  if (!path) return fmt::format("The database folder cannot be created: {}", error.root_cause());
  const auto folder = path->parent_path();
  std::string reason;
  switch (xdb::damage_of(*path)) {
    case xdb::Damage::Malformed: reason = "The file is damaged"; break;
    case xdb::Damage::NotADatabase: reason = "The file is not a database"; break;
    case xdb::Damage::None:
      std::error_code unknown;
      // A folder without write permission matters only while the file does not exist and has to be
      // created. The error_code overload keeps exists() from throwing.
      if (::access(folder.c_str(), W_OK) != 0 && !std::filesystem::exists(*path, unknown)) {
        reason = fmt::format("No permission to write in the folder \"{}\"", folder.string());
      } else if (std::filesystem::exists(*path, unknown) && ::access(path->c_str(), R_OK) != 0) {
        reason = "No permission to read the file";
      } else {
        reason = error.message();
      }
      break;
  }
  return fmt::format("{}: the database \"{}\" cannot be opened", reason, path->string());
}

}  // namespace

// The runtime task of init(): the one opening.
Future<xstd::Result<void>> open_main_db() {
  XLOG_DEBUG_T(kMainDbLogTarget, "init main db");
  auto opened = co_await open_and_migrate();
  if (!opened) {
    // The error is copied here because the next line moves it. Waiters get the words for the user,
    // the task's log its own context. Both outcomes must reach finish_opening(), or the waiters
    // would sleep on.
    MAIN_DB.finish_opening(std::unexpected(xstd::Error(opened.error()).context(explained(opened.error()))));
    co_return std::unexpected(std::move(opened).error().context("main db should be initialized"));
  }
  MAIN_DB.finish_opening(std::move(*opened));
  co_return xstd::Result<void>();
}

void init(zuda::App& app) {
  if (!MAIN_DB.start_opening()) return;
  xruntime::spawn_runtime(app, open_main_db()).detach_and_log_err(app);
}

Future<void> close_main_db() {
  // Without a started opening no outcome ever comes, and the co_await below would hold up the quit
  // for good.
  if (!MAIN_DB.opening_started()) co_return;
  // A write handed to its lane before the quit may not have asked the pool
  // for a connection yet; it still gets one.
  co_await WriteLanes::every_lane_emptied();
  // An opening still under way is waited for, so its pool is closed too. A failed one left no pool
  // to close.
  auto pool = co_await MAIN_DB;
  if (pool) co_await pool->close();
}

// ---------------------------------------------------------------------------
// MainDb

Future<xstd::Result<xdb::Connection>> MainDb::acquire() const {
  // MAIN_DB lives for the whole process, so `this` outlives the coroutine.
  auto pool = co_await *this;
  XCO_TRY(pool);
  co_return co_await pool->acquire();
}

Future<xstd::Result<xdb::Transaction>> MainDb::begin() const {
  auto pool = co_await *this;
  XCO_TRY(pool);
  co_return co_await pool->begin();
}

// Gives nullopt both while the opening runs and when nothing is wrong. The pool is copied out so
// that the damage lookup and the formatting happen without the lock.
std::optional<std::string> MainDb::trouble() const {
  std::optional<xdb::Pool> pool;
  {
    std::lock_guard guard(lock_);
    if (!outcome_) return std::nullopt;
    if (!*outcome_) return outcome_->error().message();
    pool = **outcome_;
  }
  const xdb::ConnectOptions& options = pool->connect_options();
  // Damage goes before the read-only reason: a file with both is reported as damaged.
  if (xdb::damage_of(options.path) != xdb::Damage::None) {
    return fmt::format("{}. What can still be read is shown. To store again, quit, then put back a copy of the file "
                       "from a backup, or move the file away to start with an empty history",
                       xdb::damaged_file_error(options.path).message());
  }
  if (options.read_only_because) return xdb::read_only_error(options.path, *options.read_only_because).message();
  return std::nullopt;
}

Future<std::optional<std::string>> MainDb::trouble_once_checked() const {
  auto pool = co_await *this;
  if (!pool) co_return pool.error().message();
  const auto runtime = xruntime::Handle::try_current();
  if (runtime) {
    // The wait blocks its thread, so it goes to the blocking threads, with its own copy of the
    // path. Without a runtime the answer is what is known now.
    auto waiting = runtime->spawn_blocking(
        [path = pool->connect_options().path] { xdb::wait_for_damage_check(path); });
    (void)co_await std::move(waiting);
  }
  co_return trouble();
}

bool MainDb::start_opening() {
  std::lock_guard guard(lock_);
  // exchange returns the old flag: the first call sees false and returns true, each later one sees
  // true and returns false.
  return !std::exchange(opening_started_, true);
}

bool MainDb::opening_started() const {
  std::lock_guard guard(lock_);
  return opening_started_;
}

void MainDb::finish_opening(xstd::Result<xdb::Pool> outcome) {
  std::vector<std::pair<const void*, zuda::future::Waker>> to_wake;
  {
    std::lock_guard guard(lock_);
    // Storing the outcome and taking the list under one lock means a poll() either sees the
    // outcome or is on the list to be woken. The wakes follow unlocked, as a woken waiter may poll
    // and take lock_.
    outcome_.emplace(std::move(outcome));
    to_wake = std::exchange(waiters_, {});
  }
  for (const auto& [waiter, waker] : to_wake) waker.wake();
}

std::optional<xstd::Result<xdb::Pool>> MainDb::poll(const void* waiter, const zuda::future::Waker& waker) const {
  // Declared before the guard, so destroyed after it: dropping a waker can run code that needs
  // lock_.
  std::optional<zuda::future::Waker> replaced;  // released after the lock
  std::lock_guard guard(lock_);
  if (outcome_) return *outcome_;
  // A waiter is known by its address and has one entry at most; polling again only swaps the waker
  // if the new one would wake something else.
  const auto kept = std::ranges::find(waiters_, waiter, &std::pair<const void*, zuda::future::Waker>::first);
  if (kept == waiters_.end()) {
    waiters_.emplace_back(waiter, waker);
  } else if (!kept->second.will_wake(waker)) {
    replaced = std::exchange(kept->second, waker);
  }
  return std::nullopt;
}

void MainDb::forget(const void* waiter) const {
  std::optional<zuda::future::Waker> released;  // after the lock
  std::lock_guard guard(lock_);
  const auto kept = std::ranges::find(waiters_, waiter, &std::pair<const void*, zuda::future::Waker>::first);
  // Nothing is found once finish_opening() has taken the list, so a late call is harmless.
  if (kept == waiters_.end()) return;
  released = std::move(kept->second);
  waiters_.erase(kept);
}

}  // namespace lomira_ai_chat::chat_db
