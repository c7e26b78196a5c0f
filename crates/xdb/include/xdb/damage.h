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

#include <cstdint>
#include <filesystem>

#include "xstd/error.h"

namespace xdb {

enum class Damage : std::uint8_t {
  None,
  Malformed,      // a page or record does not parse
  NotADatabase,   // the header is not an SQLite database's
};

Damage damage_of(const std::filesystem::path& path);

// "The database "<path>" is damaged; nothing more is written to it".
xstd::Error damaged_file_error(const std::filesystem::path& path);

// What a write that found no room on the file's disk fails with, above
// SQLite's own message: "The disk is full: nothing more can be stored in
// "<path>"". The file stays as the last write that fitted left it.
xstd::Error disk_full_error(const std::filesystem::path& path);

}  // namespace xdb
