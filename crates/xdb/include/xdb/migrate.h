#pragma once

// The migration runner. The database records what it has applied in a
// table of the runner's own, "_xdb_migrations" (version, description,
// installed_on, success, checksum, execution_time in nanoseconds). A run
// checks that record against the list, then applies, in list order, each
// migration not recorded yet: its statement and its record in one
// transaction, then its execution time.
//
// A run fails, and the database keeps what was applied before:
// - before applying anything, when a recorded migration is unfinished
//   (partially applied) or a recorded version is not in the list (missing);
// - at a recorded migration whose checksum differs from the list's
//   (modified): its statement text changed since it was applied;
// - at a migration whose statement, record or commit fails; its
//   transaction is rolled back and nothing is recorded for it.
//
// A recorded migration is never run again; a run that finds every
// migration recorded only reads the file.

#include <vector>

#include "xdb/connection.h"
#include "xdb/migration.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xdb {

// Runs `migrations` on `connection`, which it keeps until the run ends.
// Logs "xdb::migrate" at debug level (target "xdb::migrate").
zuda::future::Future<xstd::Result<void>> migrate(std::vector<Migration> migrations, Connection connection);

}  // namespace xdb
