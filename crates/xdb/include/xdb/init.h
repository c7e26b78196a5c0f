#pragma once

// Opening a database file into a pool, creating the file on first use.
//
// A missing file is created (readable by its owner alone) and put into
// write-ahead-log mode, which the file keeps; then the pool is opened with
// the default settings of pool.h and connection.h, and one connection.
// Logs at debug level (target "xdb::init"): "xdb::init", then "db is already
// present: db_path=<path>", or "db is being created: db_path=<path>" and
// "db is created successfully".
//
// A file that can be read but not written - the file itself, or its folder,
// where the write-ahead log goes - is opened for reading only
// (ConnectOptions::read_only_because, which names why), so what it holds is
// shown and each write fails with that reason.
//
// Fails with "db path should be converted to str" for a path that is not
// UTF-8, "error: <reason>" when the file cannot be created, and "db should be
// connected before the app can start" over the reason when the pool cannot
// be opened (also when the file is not a database). Call it from a runtime
// task: the pool's timers are the runtime's.

#include <filesystem>

#include "xdb/pool.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xdb {

zuda::future::Future<xstd::Result<Pool>> init(std::filesystem::path db_path);

}  // namespace xdb
