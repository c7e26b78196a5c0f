#pragma once

// Per-module filter directives in the usual environment-variable syntax:
//
//   RUST_LOG="warn,zuda=debug,zuda::window=trace/frame"
//
// Comma-separated directives, each "level", "target" (every level) or
// "target=level"; an optional "/text" suffix keeps only messages containing
// that text. A record is judged by the longest directive whose target is a
// prefix of the record's target; records no directive covers are dropped.
// Without any directive only errors pass.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlog/level.h"

namespace xlog {

class Filter {
 public:
  struct Directive {
    std::optional<std::string> target;
    LevelFilter level = LevelFilter::Error;
  };

  // Unparseable directives are reported on standard error and skipped.
  static Filter parse(std::string_view spec);
  // Reads the environment variable; unset means errors only.
  static Filter from_env(const char* variable = "RUST_LOG");

  bool enabled(Level level, std::string_view target) const;
  bool matches(Level level, std::string_view target, std::string_view message) const;
  LevelFilter max_level() const;

  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;  // shortest target first
  std::optional<std::string> message_filter_;
};

}  // namespace xlog
