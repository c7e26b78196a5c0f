#pragma once

// JSON form of SemanticVersion: {"major": 1, "minor": 2, "patch": 3}, followed
// by "pre" and "build" (the identifier texts) only when the version has them:
// {"major":1,"minor":0,"patch":0,"pre":"beta.2"}.
// Reading requires the three numbers as non-negative integers (a fraction or a
// negative number is refused rather than truncated); "pre" and "build" may be
// absent and must hold valid identifiers when present; other members are
// skipped, a repeated member is refused.

#include "xsemantic_version/semantic_version.h"
#include "xstd/json/codec.h"

template <>
struct xstd::json::Codec<xsemantic_version::SemanticVersion> {
  static Status read(Node node, xsemantic_version::SemanticVersion& out);
  static void write(Writer& writer, const xsemantic_version::SemanticVersion& version);
};
