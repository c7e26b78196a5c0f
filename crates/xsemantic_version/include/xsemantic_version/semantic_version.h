#pragma once

// A three-number version record, shown as "major.minor.patch" ("15.6.1").
// The platform builds one from the operating-system version; the updater
// compares the running build's with the released one.

#include <cstdint>
#include <string>

#include <fmt/core.h>

namespace xsemantic_version {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  constexpr SemanticVersion() = default;
  constexpr SemanticVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
      : major(major), minor(minor), patch(patch) {}

  // Decimal numbers without padding, joined by ".".
  std::string to_string() const;

  friend constexpr bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

}  // namespace xsemantic_version

template <>
struct fmt::formatter<xsemantic_version::SemanticVersion> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const xsemantic_version::SemanticVersion& version, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}.{}.{}", version.major, version.minor, version.patch);
  }
};
