#include "xdb/init.h"

#include <system_error>
#include <utility>

#include "xlog/xlog.h"
#include "xstd/utf8.h"

namespace xdb {

using zuda::future::Future;

namespace {

constexpr std::string_view kLogTarget = "xdb::init";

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

}  // namespace

Future<xstd::Result<Pool>> init(std::filesystem::path db_path) {
  XLOG_DEBUG_T(kLogTarget, "xdb::init");
  if (!xstd::utf8::is_valid(db_path.native())) co_return xstd::fail("db path should be converted to str");
  const std::string shown = db_path.native();

  std::error_code unknown;  // an existence test that fails counts as "missing"
  if (std::filesystem::exists(db_path, unknown)) {
    XLOG_DEBUG_T(kLogTarget, "db is already present: db_path={}", shown);
  } else {
    XLOG_DEBUG_T(kLogTarget, "db is being created: db_path={}", shown);
    auto created = co_await create(db_path);
    if (!created) co_return std::unexpected(std::move(created).error());
    XLOG_DEBUG_T(kLogTarget, "db is created successfully");
  }

  ConnectOptions connect_options{.path = std::move(db_path)};
  auto pool = co_await Pool::connect(std::move(connect_options), PoolOptions());
  if (!pool) co_return std::unexpected(std::move(pool).error().context("db should be connected before the app can start"));
  co_return std::move(*pool);
}

}  // namespace xdb
