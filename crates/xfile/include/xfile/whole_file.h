#pragma once

// Whole-file reads and writes, blocking: call them from a thread made for
// blocking work (the runtime's blocking pool), never from the main thread or
// a runtime worker.
//
// A write never leaves a half-written file behind: the bytes go to a new
// temporary file beside the target (mode 0600), are flushed to the disk, and
// the temporary file is renamed over the target. Whoever reads the path sees
// the old bytes or the new ones, whenever the process dies.

#include <filesystem>
#include <string>
#include <string_view>

#include "xstd/error.h"

namespace xfile {

// Writes `bytes` to ".<name>.XXXXXX" beside `path` (mode 0600), flushes it and
// renames it to `path`. On failure the temporary file is removed and `path`
// is left as it was.
xstd::Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// The whole content of the file at `path`.
xstd::Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace xfile
