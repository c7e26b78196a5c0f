#pragma once

// The release service's answer to "what is the latest release of this
// application on this channel": a JSON object
//
//   {"appVersion": "1.2.3", "url": "https://…/lomira.tar.gz", "sha256": "<64 hex digits>"}
//
// "appVersion" and "url" are required; "sha256", the digest of the archive,
// is optional (older services leave it out) and checked when present. Other
// keys are skipped; a repeated key, a value of another type or a version
// that does not parse fails.

#include <optional>
#include <string>
#include <string_view>

#include "xsemantic_version/semantic_version.h"
#include "xstd/error.h"

namespace xupdate {

struct Release {
  xsemantic_version::SemanticVersion app_version;
  std::string url;
  std::optional<std::string> sha256;  // lower-case hex

  bool operator==(const Release&) const = default;
};

xstd::Result<Release> parse_release(std::string_view json);

// The body of a reply as it appears in messages: read as UTF-8 with invalid
// sequences replaced, between double quotes, with escapes.
std::string quoted_body(std::string_view body);

}  // namespace xupdate
