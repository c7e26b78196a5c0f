#pragma once

// The damage marks of xdb/damage.h, as the connections' threads use them.

#include <atomic>
#include <filesystem>
#include <memory>

#include "xdb/damage.h"

namespace xdb::detail {

// The mark of `path`, made on first use and kept for the process; every
// connection to the file shares it.
std::shared_ptr<std::atomic<Damage>> damage_mark(const std::filesystem::path& path);

}  // namespace xdb::detail
