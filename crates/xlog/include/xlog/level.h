#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace xlog {

// Severity of a record; a smaller value is more severe.
enum class Level : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };

// The most verbose level a filter lets through; Off lets nothing through.
enum class LevelFilter : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

constexpr bool passes(Level level, LevelFilter filter) {
  return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
std::string_view level_name(Level level);

// Case-insensitive "off", "error", "warn", "info", "debug" or "trace".
std::optional<LevelFilter> parse_level_filter(std::string_view text);

}  // namespace xlog
