#include "xdb/init.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/utf8.h"

namespace xdb {

using zuda::future::Future;

namespace {

constexpr std::string_view kInitLogTarget = "xdb::init";

// Creates the file in write-ahead-log mode with one connection of its own.
Future<xstd::Result<void>> create(std::filesystem::path db_path) {
  ConnectOptions options{
      .path = std::move(db_path),
      .create_if_missing = true,
      .journal_mode = ConnectOptions::JournalMode::Wal,
  };
  auto connection = co_await Connection::open(std::move(options));
  if (!connection) co_return xstd::fail("error: {}", connection.error().message());
  co_await std::move(*connection).close();
  co_return xstd::Result<void>();
}

// Why the file can be read but not written, or none when it can be
// written: SQLite writes the file and, beside it, its write-ahead log.
std::optional<std::string> why_read_only(const std::filesystem::path& db_path) {
  const auto denied = [](const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) != 0 ? errno : 0; };
  const std::filesystem::path folder = db_path.parent_path();
  if (const int file = denied(db_path); file != 0) {
    if (file == EROFS) return fmt::format("the disk of the folder \"{}\" is read-only", folder.native());
    if (file == EACCES || file == EPERM) return std::string("no permission to write the database file");
    return std::nullopt;  // missing, or a reason opening it will tell
  }
  if (const int in_folder = denied(folder); in_folder != 0) {
    if (in_folder == EROFS) return fmt::format("the disk of the folder \"{}\" is read-only", folder.native());
    return fmt::format("no permission to write in the folder \"{}\"", folder.native());
  }
  return std::nullopt;
}

}  // namespace

Future<xstd::Result<Pool>> init(std::filesystem::path db_path) {
  XLOG_DEBUG_T(kInitLogTarget, "xdb::init");
  if (!xstd::utf8::is_valid(db_path.native())) co_return xstd::fail("db path should be converted to str");
  const std::string shown = db_path.native();

  std::error_code unknown;  // an existence test that fails counts as "missing"
  if (std::filesystem::exists(db_path, unknown)) {
    XLOG_DEBUG_T(kInitLogTarget, "db is already present: db_path={}", shown);
  } else {
    XLOG_DEBUG_T(kInitLogTarget, "db is being created: db_path={}", shown);
    auto created = co_await create(db_path);
    XCO_TRY(created);
    XLOG_DEBUG_T(kInitLogTarget, "db is created successfully");
  }

  ConnectOptions connect_options{.path = db_path, .read_only_because = why_read_only(db_path)};
  if (connect_options.read_only_because) {
    XLOG_DEBUG_T(kInitLogTarget, "db is opened for reading only: {}", *connect_options.read_only_because);
  }
  auto pool = co_await Pool::connect(std::move(connect_options), PoolOptions());
  XCO_TRY_CONTEXT(pool, "db should be connected before the app can start");
  co_return std::move(*pool);
}

}  // namespace xdb
