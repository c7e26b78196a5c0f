/*
 * Turns a logging spec such as "info,zuda=off/frame" into directives plus an optional text that
 * messages must contain, and decides which records pass. Parsing sorts the directives by target
 * length once, and enabled() depends on that order because it scans from the back. matches() adds
 * the message test to enabled(), while max_level() gives a ceiling that ignores the message text.
 */
#include "xlog/filter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace xlog {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void report_invalid(std::string_view spec) {
  std::fprintf(stderr, "warning: invalid logging spec '%.*s', ignoring it\n", static_cast<int>(spec.size()),
               spec.data());
}

}  // namespace

Filter Filter::parse(std::string_view spec) {
  Filter filter;
  std::string_view modules = spec;
  if (const auto slash = spec.find('/'); slash != std::string_view::npos) {
    // A second slash discards the whole spec: no modules and no message text remain, so the
    // errors-only default further down applies.
    if (spec.find('/', slash + 1) != std::string_view::npos) {
      std::fprintf(stderr, "warning: invalid logging spec '%.*s' (too many '/'s), ignoring it\n",
                   static_cast<int>(spec.size()), spec.data());
      modules = {};
    } else {
      modules = spec.substr(0, slash);
      filter.message_filter_ = std::string(spec.substr(slash + 1));
    }
  }

  while (!modules.empty()) {
    const auto comma = modules.find(',');
    const auto directive = trim(modules.substr(0, comma));
    // The npos check ends the loop: npos + 1 wraps to 0, which would hand the same text back
    // forever.
    modules = comma == std::string_view::npos ? std::string_view{} : modules.substr(comma + 1);
    if (directive.empty()) continue;

    const auto equals = directive.find('=');
    if (equals == std::string_view::npos) {
      // A lone word is tried as a level first: "warn" covers every target, while "zuda" is no
      // level and so becomes a target open down to Trace.
      if (auto level = parse_level_filter(directive)) {
        filter.directives_.push_back({std::nullopt, *level});
      } else {
        filter.directives_.push_back({std::string(directive), LevelFilter::Trace});
      }
      continue;
    }
    const auto target = trim(directive.substr(0, equals));
    const auto level_text = trim(directive.substr(equals + 1));
    const auto level = parse_level_filter(level_text);
    // "zuda=" is rejected here too, as empty text names no level. The remaining directives still
    // count.
    if (directive.find('=', equals + 1) != std::string_view::npos || !level) {
      report_invalid(directive);
      continue;
    }
    filter.directives_.push_back({target.empty() ? std::nullopt : std::optional(std::string(target)), *level});
  }

  // Also reached when every directive was rejected: "zuda=loud" alone leaves errors for all
  // targets.
  if (filter.directives_.empty()) filter.directives_.push_back({std::nullopt, LevelFilter::Error});
  // Stability keeps spec order among equal lengths, so "zuda=info,zuda=debug" resolves to debug. A
  // directive without a target counts as length 0 and is consulted after the longer ones.
  std::stable_sort(filter.directives_.begin(), filter.directives_.end(), [](const auto& a, const auto& b) {
    return a.target.value_or("").size() < b.target.value_or("").size();
  });
  return filter;
}

Filter Filter::from_env(const char* variable) {
  const char* value = std::getenv(variable);
  return parse(value == nullptr ? std::string_view{} : std::string_view{value});
}

bool Filter::enabled(Level level, std::string_view target) const {
  // The longest matching directive decides; among equally long ones, the last.
  for (auto it = directives_.rbegin(); it != directives_.rend(); ++it) {
    // A plain text prefix is enough: "zuda" covers "zuda::app" and "zudax" alike.
    if (!it->target || target.starts_with(*it->target)) return passes(level, it->level);
  }
  return false;
}

bool Filter::matches(Level level, std::string_view target, std::string_view message) const {
  if (!enabled(level, target)) return false;
  return !message_filter_ || message.find(*message_filter_) != std::string_view::npos;
}

LevelFilter Filter::max_level() const {
  auto most = LevelFilter::Off;
  for (const auto& directive : directives_) most = std::max(most, directive.level);
  return most;
}

}  // namespace xlog
