#pragma once

// Forward declarations of the log facade's types, for headers that only name
// them (xlog/xlog.h brings in fmt).

#include <cstdint>

namespace xlog {

enum class Level : std::uint8_t;  // a record's severity, Error to Trace
struct Location;                  // a place in the source: file, line, column
struct Record;                    // one log record as a Logger receives it

}  // namespace xlog
