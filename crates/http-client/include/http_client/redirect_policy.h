#pragma once

// The redirect rule of one request, stored in its extensions. A request
// without one gets its client's default rule.

#include <cstdint>

namespace http_client {

class RedirectPolicy {
 public:
  enum class Kind { Never, Limit, Always };

  // Follow no redirect: a 3xx reply goes back to the caller.
  static constexpr RedirectPolicy never() { return RedirectPolicy(Kind::Never, 0); }
  // Follow at most `max` redirects.
  static constexpr RedirectPolicy limit(std::uint32_t max) { return RedirectPolicy(Kind::Limit, max); }
  // Follow redirects; a client may cap how many.
  static constexpr RedirectPolicy always() { return RedirectPolicy(Kind::Always, 0); }

  constexpr Kind kind() const { return kind_; }
  // The maximum of a Limit policy; 0 otherwise.
  constexpr std::uint32_t max() const { return max_; }

  friend constexpr bool operator==(RedirectPolicy, RedirectPolicy) = default;

 private:
  constexpr RedirectPolicy(Kind kind, std::uint32_t max) : kind_(kind), max_(max) {}

  Kind kind_;
  std::uint32_t max_;
};

}  // namespace http_client
