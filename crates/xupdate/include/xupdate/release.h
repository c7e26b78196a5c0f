#pragma once

// The release service's answer to "what is the latest release of this
// application on this channel": a JSON object
//
//   {"appVersion": "1.2.3", "url": "https://…/lomira.tar.gz", "size": 48213377,
//    "sha256": "<64 hex digits>", "signature": "<Base64 of 64 bytes>"}
//
// "appVersion" and "url" are required. The others describe the archive:
// its size in bytes, its SHA-256 digest and the release key's signature of
// that digest (release_key.h), as scripts/sign-release writes them. They are
// optional here, so that a service that leaves them out still tells of a
// release, but a release without a size and a signature is not installed;
// the digest is checked when present. Other keys are skipped; a repeated
// key, a value of another type, a version that does not parse or a digest or
// signature of the wrong form fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xsemantic_version/semantic_version.h"
#include "xstd/error.h"

namespace xupdate {

struct Release {
  xsemantic_version::SemanticVersion app_version;
  std::string url;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;  // lower-case hex
  std::optional<std::vector<std::uint8_t>> signature;  // ReleaseKey::kSignatureSize bytes

  bool operator==(const Release&) const = default;
};

xstd::Result<Release> parse_release(std::string_view json);

// The body of a reply as it appears in messages: read as UTF-8 with invalid
// sequences replaced, between double quotes, with escapes.
std::string quoted_body(std::string_view body);

}  // namespace xupdate
