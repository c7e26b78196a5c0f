#pragma once

// The debug form of an error for log lines: its message and causes, each
// quoted. `Error { message: "a", causes: ["b", "c"] }`, or without causes
// `Error { message: "a" }`.

#include <cstddef>
#include <string>

#include "xstd/error.h"

namespace ai::provider {

std::string debug_error(const xstd::Error& error);

// The innermost cause of `failure`, looking at most `depth` causes deep: the
// last one reached, or none when the failure has no cause.
const std::string* innermost_cause(const xstd::Error& failure, std::size_t depth);

}  // namespace ai::provider
