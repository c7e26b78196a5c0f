/*
 * Holds the process's single logger and a level ceiling, and passes records on to that logger.
 * log() checks the ceiling first, then asks the logger's enabled(), then delivers.
 * log_error_with_caller() skips both checks and derives the target from the caller's file path.
 */
#include "xlog/xlog.h"

#include <array>
#include <atomic>
#include <cctype>

namespace xlog {
namespace {

// The facade's process-wide slots. The logger is installed once and lives until
// the process ends, so records logged from any thread at any time are safe.
std::atomic<Logger*> installed_logger{nullptr};
// At Off not even errors get through log(), so whoever installs a logger must also call
// set_max_level().
std::atomic<LevelFilter> facade_max_level{LevelFilter::Off};

}  // namespace

std::string_view level_name(Level level) {
  static constexpr std::array<std::string_view, 5> names{"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
  // Level starts at 1, because 0 is Off in LevelFilter: Error is 1 and lands on index 0.
  return names[static_cast<std::size_t>(level) - 1];
}

std::optional<LevelFilter> parse_level_filter(std::string_view text) {
  // The position is the LevelFilter value, so "warn" at index 2 must stay in step with the enum.
  static constexpr std::array<std::string_view, 6> names{"off", "error", "warn", "info", "debug", "trace"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto name = names[i];
    if (text.size() != name.size()) continue;
    bool same = true;
    for (std::size_t c = 0; c < text.size(); ++c) {
      // The cast matters because std::tolower is undefined for negative char values.
      if (std::tolower(static_cast<unsigned char>(text[c])) != name[c]) {
        same = false;
        break;
      }
    }
    if (same) return static_cast<LevelFilter>(i);
  }
  return std::nullopt;
}

bool set_logger(std::unique_ptr<Logger> logger) {
  Logger* expected = nullptr;
  // The exchange succeeds just while the slot is null, so one of several racing callers wins. Its
  // release half pairs with the acquire load in logger(), which makes the finished object visible
  // to other threads. On failure the unique_ptr still owns the refused logger and destroys it.
  if (!installed_logger.compare_exchange_strong(expected, logger.get(), std::memory_order_acq_rel)) {
    return false;
  }
  logger.release();  // owned by the facade for the rest of the process
  return true;
}

Logger* logger() { return installed_logger.load(std::memory_order_acquire); }

void set_max_level(LevelFilter level) { facade_max_level.store(level, std::memory_order_relaxed); }

LevelFilter max_level() { return facade_max_level.load(std::memory_order_relaxed); }

void log(const Record& record) {
  if (!passes(record.level, max_level())) return;
  if (Logger* installed = logger(); installed && installed->enabled(record.level, record.target)) {
    installed->log(record);
  }
}

std::optional<std::string_view> target_of_path(std::string_view path) {
  const auto first = path.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  auto rest = path.substr(first + 1);
  // "crates/xstd/src/a" gives "xstd", "a/b" gives "b", and a leading slash makes the first
  // component empty, so "/home/user/file" gives "home". The result is a view into `path`.
  return rest.substr(0, rest.find('/'));
}

void log_error_with_caller(Location caller, std::string_view report, Level level) {
  Logger* installed = logger();
  if (installed == nullptr) return;
  const auto module_path = target_of_path(caller.file);
  // Neither the ceiling nor enabled() is consulted here, so filtering is left to the logger's own
  // log(), as LineLogger does with matches().
  installed->log(Record{
      .level = level,
      .target = module_path.value_or(std::string_view{}),
      .module_path = module_path,
      .file = caller.file,
      .line = caller.line,
      .message = report,
  });
}

namespace detail {
void log_message(Level level, std::string_view target, const char* file, std::uint32_t line,
                 std::string_view message) {
  log(Record{
      .level = level,
      .target = target,
      .module_path = target,
      .file = file,
      .line = line,
      .message = message,
  });
}
}  // namespace detail

}  // namespace xlog
