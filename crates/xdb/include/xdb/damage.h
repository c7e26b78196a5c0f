#pragma once

// Database files this process found damaged.
//
// SQLite reports damage on whichever statement meets it: a page that does
// not parse ("database disk image is malformed", SQLITE_CORRUPT) or a header
// that is no database's ("file is not a database", SQLITE_NOTADB). From then
// on no connection of this process writes to that file: a statement that
// would change it, or commit a transaction, fails with damaged_file_error();
// a closing connection leaves the write-ahead log as it is instead of
// copying it into the file. Writing on would store rows over pages SQLite
// cannot read (new rows took garbage ids), and whoever repairs the file
// needs it as it was found. Reads go on: what can still be read is shown.
//
// The mark lasts for the process; files are told apart by their path as
// given in ConnectOptions.
//
// A page no statement has read yet is damaged all the same: new rows could
// land beside it. check_for_damage() reads the whole file once (SQLite's
// quick_check) while the program reads on; every write to the file waits
// until the check has ended, so the first write of a run never lands in a
// file found damaged a moment later. It costs about half a second on a
// 120 MB file, on a loaded machine.
//
// Other reasons a file takes no writes have their messages here too: a
// full disk, and a file or folder opened for reading only. Each message
// gives the reason first and the file's path last.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "xdb/pool.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xdb {

enum class Damage : std::uint8_t {
  None,
  Malformed,      // a page or record does not parse
  NotADatabase,   // the header is not an SQLite database's
};

Damage damage_of(const std::filesystem::path& path);

// "The database is damaged, so nothing more is written to it: "<path>"".
xstd::Error damaged_file_error(const std::filesystem::path& path);

// Starts a check of `pool`'s file for damage (see above): writes to the file
// wait from this call on, until the returned future has completed or been
// dropped. Yields what the check found; a damaged file is marked.
zuda::future::Future<xstd::Result<Damage>> check_for_damage(Pool pool);

// Blocks the calling thread while a check of `path` runs.
void wait_for_damage_check(const std::filesystem::path& path);

// "Nothing can be stored: <reason> (the database "<path>" is open for
// reading only)": every write to a file opened read-only fails with it.
xstd::Error read_only_error(const std::filesystem::path& path, std::string_view reason);

// What a write that found no room on the file's disk fails with, above
// SQLite's own message: "The disk is full: nothing more can be stored in
// "<path>"". The file stays as the last write that fitted left it.
xstd::Error disk_full_error(const std::filesystem::path& path);

}  // namespace xdb
