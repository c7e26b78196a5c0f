#pragma once

// MAIN_DB: the chat database of the process, opened once at start-up.
//
// Life cycle
// - Start-up calls init(app) once, on the main thread, after the async
//   runtime is installed. It spawns on the runtime the one opening: compute
//   MAIN_DB_PATH (creating its folder), open the file into a pool
//   (chat_db::init), migrate it on one connection, and store the outcome - the
//   pool, or the error - in MAIN_DB for good. The main thread never waits.
// - Database tasks run on the runtime and co_await MAIN_DB: they wait,
//   without blocking their worker, until the outcome is stored (also when
//   they start before the opening does), then get the pool, or the
//   opening's error under a message for the user that names the file and
//   what stands in its way first: "The file is damaged: the database
//   "<path>" cannot be opened" (or "The file is not a database", "No
//   permission to read the file", ...). acquire() and begin() go on to a
//   connection or a transaction. A failed opening changes nothing on disk.
//   A file that can be read but not written opens for reading (xdb/init.h).
// - Right after the opening, the whole file is checked for damage
//   (xdb::check_for_damage) on the runtime while reads go on; the first
//   write waits for the check.
// - At quit, close_main_db() waits for an opening in progress and for the
//   writes already handed to the write lanes (write_lanes.h), then closes
//   the pool: queued requests are served, statements in flight finish, later
//   requests are refused. After a failed opening, or none, it returns at
//   once.
//
// Log (target "lomira_ai_chat::xdb::init"): "init main db", then "main db
// migrated" on success; a failed opening is logged at error level under
// "main db should be initialized".

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xdb/connection.h"
#include "xdb/pool.h"
#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace lomira_ai_chat::chat_db {

class MainDb {
 public:
  constexpr MainDb() = default;
  MainDb(const MainDb&) = delete;
  MainDb& operator=(const MainDb&) = delete;

  // Yields xstd::Result<xdb::Pool> once the opening has ended.
  auto operator co_await() const noexcept { return Awaiter(*this); }

  // A connection of the pool; fails as co_await does, or as the pool does.
  zuda::future::Future<xstd::Result<xdb::Connection>> acquire() const;
  // A transaction on a connection of the pool.
  zuda::future::Future<xstd::Result<xdb::Transaction>> begin() const;

  // Why nothing can be stored, in words for the user, reason first: the
  // opening failed, the file was found damaged since (xdb/damage.h; with
  // what the user can do about it), or it is open for reading only (with
  // why). None while the database works, and before the opening has ended.
  std::optional<std::string> trouble() const;
  // trouble() once the opening and the damage check of the file it started
  // have ended.
  zuda::future::Future<std::optional<std::string>> trouble_once_checked() const;

 private:
  friend void init(zuda::App& app);
  friend zuda::future::Future<void> close_main_db();
  friend zuda::future::Future<xstd::Result<void>> open_main_db();

  class Awaiter final : public zuda::future::ParkingAwaiter {
   public:
    explicit Awaiter(const MainDb& db) : db_(db) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() { db_.forget(this); }

    bool poll(const zuda::future::Waker& waker) override {
      outcome_ = db_.poll(this, waker);
      return outcome_.has_value();
    }
    xstd::Result<xdb::Pool> await_resume() { return std::move(*outcome_); }

   private:
    const MainDb& db_;
    std::optional<xstd::Result<xdb::Pool>> outcome_;
  };

  // True for the first caller only.
  bool start_opening();
  bool opening_started() const;
  // Stores the outcome and wakes every waiter.
  void finish_opening(xstd::Result<xdb::Pool> outcome);

  // A copy of the outcome, else none after keeping `waker` for `waiter`.
  std::optional<xstd::Result<xdb::Pool>> poll(const void* waiter, const zuda::future::Waker& waker) const;
  void forget(const void* waiter) const;

  mutable std::mutex lock_;
  // Guarded by lock_.
  bool opening_started_ = false;
  std::optional<xstd::Result<xdb::Pool>> outcome_;
  mutable std::vector<std::pair<const void*, zuda::future::Waker>> waiters_;
};

extern MainDb MAIN_DB;

// Starts the opening of MAIN_DB as a runtime task (see above); does nothing
// when it has started already.
void init(zuda::App& app);

// For the quit observer: closes MAIN_DB (see above).
zuda::future::Future<void> close_main_db();

}  // namespace lomira_ai_chat::chat_db
