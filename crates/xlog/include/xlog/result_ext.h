#pragma once

// Most failures are not handled by their callers: they are logged with the
// place that produced them and the program carries on.
//
//   if (auto config = xlog::log_on_error(read_config())) use(*config);

#include <concepts>
#include <expected>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "xlog/xlog.h"

namespace xlog {

// The text an error is logged with: its report form when it has one (the
// project's Error), else its debug-like formatted form.
template <typename E>
std::string error_report(const E& error) {
  if constexpr (requires { { error.report() } -> std::convertible_to<std::string>; }) {
    return error.report();
  } else {
    return fmt::format("{}", error);
  }
}

// The success value, or none after logging the error at level error with the
// caller's location.
template <typename T, typename E>
std::optional<T> log_on_error(std::expected<T, E> result, Location caller = Location::current()) {
  if (result) return std::optional<T>(std::move(*result));
  log_error_with_caller(caller, error_report(result.error()), Level::Error);
  return std::nullopt;
}

// For results without a value: true on success.
template <typename E>
bool log_on_error(std::expected<void, E> result, Location caller = Location::current()) {
  if (result) return true;
  log_error_with_caller(caller, error_report(result.error()), Level::Error);
  return false;
}

}  // namespace xlog
