/*
 * Keeps one shared mark per database path, holding the damage found and the number of checks under
 * way. A check counts itself in before its coroutine is created, takes a connection from the pool,
 * runs quick_check, and counts itself out when it ends or is dropped; wait_for_checks() blocks
 * until that count is zero. The messages for writes that cannot be stored are built here too.
 */
#include "damage_mark.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/no_destroy.h"
#include "xstd/shared_string.h"

namespace xdb {
namespace detail {

bool FileMark::mark_damaged(Damage found) {
  Damage none = Damage::None;
  // Only the first finding is kept, and only its caller gets true: after Malformed, a later
  // NotADatabase changes nothing and returns false.
  return damage_.compare_exchange_strong(none, found);
}

void FileMark::begin_check() {
  std::lock_guard guard(lock_);
  // A count and not a flag, since two checks of one path can overlap: the first to end leaves 1,
  // and waiters go on waiting.
  ++checks_;
}

void FileMark::end_check() {
  {
    std::lock_guard guard(lock_);
    --checks_;
  }
  // Notified after the lock is released, so a woken waiter need not block on this thread for it.
  checks_ended_.notify_all();
}

void FileMark::wait_for_checks() const {
  std::unique_lock guard(lock_);
  checks_ended_.wait(guard, [&] { return checks_ == 0; });
}

std::shared_ptr<FileMark> file_mark(const std::filesystem::path& path) {
  struct Marks {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<FileMark>> by_path;
  };
  // Never destroyed: a connection's thread, which nobody waits for, may still
  // open its session while the process exits (a quit while the database
  // opens).
  static xstd::NoDestroy<Marks> marks;
  std::lock_guard guard(marks->lock);
  auto& mark = marks->by_path[path.native()];
  if (!mark) mark = std::make_shared<FileMark>();
  return mark;
}

}  // namespace detail

namespace {

// A check under way until end(), or until it is dropped unfinished.
class CheckRunning {
 public:
  explicit CheckRunning(std::shared_ptr<detail::FileMark> mark) : mark_(std::move(mark)) { mark_->begin_check(); }
  // The moved-from object holds no mark, so one begin_check() is matched by one end_check().
  CheckRunning(CheckRunning&& other) noexcept : mark_(std::move(other.mark_)) {}
  CheckRunning& operator=(CheckRunning&&) = delete;
  ~CheckRunning() { end(); }

  void end() {
    // Clears mark_, so the destructor that follows an explicit end() does not count down twice.
    if (mark_) std::exchange(mark_, nullptr)->end_check();
  }

 private:
  std::shared_ptr<detail::FileMark> mark_;
};

zuda::future::Future<xstd::Result<Damage>> look_for_damage(Pool pool, std::filesystem::path path,
                                                           std::shared_ptr<detail::FileMark> mark) {
  auto connection = co_await pool.acquire();
  XCO_TRY(connection);
  auto rows = co_await connection->fetch_all(Statement("PRAGMA quick_check"));
  // A page that does not parse fails the check itself, and marks the file.
  if (!rows) {
    if (mark->damage() != Damage::None) co_return mark->damage();
    co_return std::unexpected(std::move(rows).error());
  }
  const auto line = [&](std::size_t index) {
    const Value& value = (*rows)[index].value(0);
    return value.storage_class() == StorageClass::Text ? value.text() : std::string();
  };
  // quick_check answers with the single row "ok" when it finds nothing. Any other answer,
  // including no row or a value that is not text, counts as damage.
  if (rows->size() == 1 && line(0) == "ok") co_return Damage::None;
  const std::string first = rows->empty() ? std::string() : line(0);
  if (mark->mark_damaged(Damage::Malformed)) {
    XLOG_ERROR_T("xdb::statement", "{}: {} problems found, the first: {}", damaged_file_error(path), rows->size(),
                 xstd::debug_quoted(first));
  }
  // Read from the mark, as a statement may have recorded NotADatabase first.
  co_return mark->damage();
}

// Writes go on once the check has ended, not when its awaiter lets go of it.
zuda::future::Future<xstd::Result<Damage>> run_check(Pool pool, std::filesystem::path path, CheckRunning running) {
  auto looking = look_for_damage(std::move(pool), path, detail::file_mark(path));
  auto found = co_await std::move(looking);
  running.end();
  co_return found;
}

}  // namespace

Damage damage_of(const std::filesystem::path& path) { return detail::file_mark(path)->damage(); }

xstd::Error damaged_file_error(const std::filesystem::path& path) {
  return xstd::Error::format("The database is damaged, so nothing more is written to it: \"{}\"", path.native());
}

xstd::Error disk_full_error(const std::filesystem::path& path) {
  return xstd::Error::format("The disk is full: nothing more can be stored in \"{}\"", path.native());
}

xstd::Error read_only_error(const std::filesystem::path& path, std::string_view reason) {
  return xstd::Error::format("Nothing can be stored: {} (the database \"{}\" is open for reading only)", reason,
                             path.native());
}

zuda::future::Future<xstd::Result<Damage>> check_for_damage(Pool pool) {
  std::filesystem::path path = pool.connect_options().path;
  // Created here, outside the coroutine, so the count rises during this call, whenever the
  // returned future first runs.
  CheckRunning running(detail::file_mark(path));
  return run_check(std::move(pool), std::move(path), std::move(running));
}

void wait_for_damage_check(const std::filesystem::path& path) { detail::file_mark(path)->wait_for_checks(); }

}  // namespace xdb
