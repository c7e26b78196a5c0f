#pragma once

// The project-wide error value: a message with a chain of context messages.
//
//   Result<Config> read_config(path) {
//     auto text = read_file(path);
//     if (!text) return std::unexpected(std::move(text.error()).context("reading the configuration"));
//     ...
//   }
//
// The chain is kept outermost first. `to_string()` is the outermost message;
// `report()` adds the causes:
//
//   reading the configuration
//
//   Caused by:
//       0: opening app_config.json
//       1: No such file or directory

#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

namespace xstd {

class Error {
 public:
  explicit Error(std::string message);

  template <typename... Args>
  static Error format(fmt::format_string<Args...> format, Args&&... args) {
    return Error(fmt::format(format, std::forward<Args>(args)...));
  }

  // Wraps the error in an outer message.
  Error context(std::string message) &&;
  Error& context_(std::string message);

  // The outermost message.
  const std::string& message() const { return chain_.front(); }
  const std::string& to_string() const { return message(); }
  // The innermost message: what went wrong in the first place.
  const std::string& root_cause() const { return chain_.back(); }
  // Outermost first.
  std::span<const std::string> chain() const { return chain_; }

  std::string report() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::vector<std::string> chain_;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }

template <typename... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(Error::format(format, std::forward<Args>(args)...));
}

// Adds a context message to a failed result; a success passes through.
template <typename T>
Result<T> context(Result<T> result, std::string message) {
  if (!result) return std::unexpected(std::move(result.error()).context(std::move(message)));
  return result;
}

}  // namespace xstd

// "{}" of an error is its outermost message.
template <>
struct fmt::formatter<xstd::Error> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const xstd::Error& error, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", error.message());
  }
};

// Propagates a failed Result from the enclosing function, else yields its value:
//   auto text = XTRY(read_file(path));
#define XTRY(...)                                                       \
  ({                                                                    \
    auto xtry_result_ = (__VA_ARGS__);                                  \
    if (!xtry_result_) return std::unexpected(std::move(xtry_result_).error()); \
    std::move(xtry_result_).value();                                    \
  })
