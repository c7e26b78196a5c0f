#pragma once

// The log facade. Libraries log through the XLOG_* macros; the program installs
// one Logger per process (the application's line logger, or a test capture),
// and records nobody installed a logger for are dropped.
//
// A record's target is the module path it comes from. The macros use the
// crate's name (XLOG_TARGET, set by the build); XLOG_*_T take an explicit one
// for modules that must read as a longer path.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "xlog/level.h"
#include "xlog/location.h"

#ifndef XLOG_TARGET
#define XLOG_TARGET ""
#endif

namespace xlog {

struct Record {
  Level level = Level::Error;
  std::string_view target{};
  std::optional<std::string_view> module_path{};
  std::optional<std::string_view> file{};
  std::optional<std::uint32_t> line{};
  std::string_view message{};
};

class Logger {
 public:
  virtual ~Logger() = default;
  virtual bool enabled(Level level, std::string_view target) const = 0;
  // Called from any thread; implementations synchronise themselves.
  virtual void log(const Record& record) = 0;
};

// Installs the process's logger. Returns false, leaving the first one in
// place, when a logger is installed already.
bool set_logger(std::unique_ptr<Logger> logger);
// The installed logger, or null.
Logger* logger();

// A cheap first check the macros make before formatting anything.
void set_max_level(LevelFilter level);
LevelFilter max_level();

inline bool enabled(Level level, std::string_view target) {
  if (!passes(level, max_level())) return false;
  Logger* installed = logger();
  return installed != nullptr && installed->enabled(level, target);
}

// Hands a record to the installed logger when it passes both filters.
void log(const Record& record);

// Logs an error's report form at `level` on behalf of the caller. Target and
// module path are the second "/"-separated piece of the caller's file path
// (the crate's folder name). The logger's own filter decides; the facade's
// maximum level is not consulted.
void log_error_with_caller(Location caller, std::string_view report, Level level = Level::Error);

// The target log_error_with_caller derives from a file path: the piece after
// the first "/", or nothing when the path has no "/".
std::optional<std::string_view> target_of_path(std::string_view path);

namespace detail {
void log_message(Level level, std::string_view target, const char* file, std::uint32_t line,
                 std::string_view message);

template <typename... Args>
void log_format(Level level, std::string_view target, const char* file, std::uint32_t line,
                fmt::format_string<Args...> format, Args&&... args) {
  log_message(level, target, file, line, fmt::format(format, std::forward<Args>(args)...));
}
}  // namespace detail

}  // namespace xlog

#define XLOG_LOG_T(level, target, ...)                                                   \
  do {                                                                                   \
    if (::xlog::enabled(level, target))                                                  \
      ::xlog::detail::log_format(level, target, __FILE__, __LINE__, __VA_ARGS__);        \
  } while (false)

#define XLOG_ERROR_T(target, ...) XLOG_LOG_T(::xlog::Level::Error, target, __VA_ARGS__)
#define XLOG_WARN_T(target, ...) XLOG_LOG_T(::xlog::Level::Warn, target, __VA_ARGS__)
#define XLOG_INFO_T(target, ...) XLOG_LOG_T(::xlog::Level::Info, target, __VA_ARGS__)
#define XLOG_DEBUG_T(target, ...) XLOG_LOG_T(::xlog::Level::Debug, target, __VA_ARGS__)
#define XLOG_TRACE_T(target, ...) XLOG_LOG_T(::xlog::Level::Trace, target, __VA_ARGS__)

#define XLOG_ERROR(...) XLOG_ERROR_T(XLOG_TARGET, __VA_ARGS__)
#define XLOG_WARN(...) XLOG_WARN_T(XLOG_TARGET, __VA_ARGS__)
#define XLOG_INFO(...) XLOG_INFO_T(XLOG_TARGET, __VA_ARGS__)
#define XLOG_DEBUG(...) XLOG_DEBUG_T(XLOG_TARGET, __VA_ARGS__)
#define XLOG_TRACE(...) XLOG_TRACE_T(XLOG_TARGET, __VA_ARGS__)
