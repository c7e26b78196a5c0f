#pragma once

// A version in the Semantic Versioning 2.0.0 sense: three numbers, and
// optionally pre-release identifiers after "-" and build metadata after "+".
// Shown as "major.minor.patch" ("15.6.1"), followed by "-" and the pre-release
// and "+" and the build metadata when there are any ("1.0.0-beta.2+exp.sha.5114f85").
// The platform builds one from the operating-system version; the updater
// parses the released one and compares it with the running build's.
//
// Ordering: major, minor and patch by value; then a version with a pre-release
// before the same version without; pre-release identifiers left to right,
// numeric ones by value and before alphanumeric ones, alphanumeric ones in ASCII
// order, a longer list after its own prefix; then build metadata the same way,
// a version without any before one with some. So
//   1.0.0-alpha < 1.0.0-alpha.1 < 1.0.0-beta.2 < 1.0.0-beta.11 < 1.0.0 < 1.0.0+1 < 1.10.0

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "xstd/error.h"

namespace xsemantic_version {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated identifiers without their leading "-" or "+"; empty when none.
  std::string pre;
  std::string build;

  SemanticVersion() = default;
  SemanticVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
      : major(major), minor(minor), patch(patch) {}

  // The whole text must be one version: "1.2.3", "1.0.0-rc.1+build.7". A leading
  // "v", white space, missing numbers ("1.2"), leading zeros in numbers and
  // empty identifiers are refused with a message naming the fault:
  //   "unexpected character 'v' while parsing major version number"
  //   "unexpected end of input while parsing patch version number"
  static xstd::Result<SemanticVersion> parse(std::string_view text);

  std::string to_string() const;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
};

}  // namespace xsemantic_version

template <>
struct fmt::formatter<xsemantic_version::SemanticVersion> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const xsemantic_version::SemanticVersion& version, fmt::format_context& ctx) const {
    auto out = fmt::format_to(ctx.out(), "{}.{}.{}", version.major, version.minor, version.patch);
    if (!version.pre.empty()) out = fmt::format_to(out, "-{}", version.pre);
    if (!version.build.empty()) out = fmt::format_to(out, "+{}", version.build);
    return out;
  }
};
