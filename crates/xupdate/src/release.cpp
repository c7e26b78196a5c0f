/*
 * Turns the release service's JSON into a checked Release and quotes body text for messages. The
 * JSON is first decoded into a plain record; version, digest and signature are then checked one
 * after another, and the first fault ends the parse. A Release that leaves here holds a parsed
 * version, a lower-case digest and a signature of the right length, the last two only when the
 * record states them.
 */
#include "xupdate/release.h"

#include <algorithm>
#include <cctype>

#include "xstd/base64.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/utf8.h"
#include "xupdate/release_key.h"

namespace xupdate {
namespace {

struct ReleaseRecord {
  std::string app_version;
  std::string url;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
  std::optional<std::string> signature;
};

constexpr auto json_schema(std::type_identity<ReleaseRecord>) {
  using namespace xstd::json;
  return record(member("appVersion", &ReleaseRecord::app_version), member("url", &ReleaseRecord::url),
                member("size", &ReleaseRecord::size), member("sha256", &ReleaseRecord::sha256),
                member("signature", &ReleaseRecord::signature));
}

bool is_sha256_hex(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

xstd::Result<Release> parse_release(std::string_view json) {
  auto record = XTRY(xstd::json::from_str<ReleaseRecord>(json));
  auto version = XTRY(xsemantic_version::SemanticVersion::parse(record.app_version));
  // Lower case gives each digest one spelling, so "AB12..." and "ab12..." end up as equal strings.
  if (record.sha256) {
    if (!is_sha256_hex(*record.sha256)) return xstd::fail("sha256 is not 64 hexadecimal digits");
    std::ranges::transform(*record.sha256, record.sha256->begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  }
  std::optional<std::vector<std::uint8_t>> signature;
  if (record.signature) {
    // An absent signature is no error here; signed_archive refuses such a release later. One that
    // is present must decode to exactly kSignatureSize bytes.
    auto bytes = xstd::base64::decode(*record.signature);
    if (!bytes || bytes->size() != ReleaseKey::kSignatureSize) {
      return xstd::fail("signature is not {} bytes in Base64", ReleaseKey::kSignatureSize);
    }
    signature = std::move(*bytes);
  }
  return Release{std::move(version), std::move(record.url), record.size, std::move(record.sha256),
                 std::move(signature)};
}

// lossy comes first because a body may hold bytes that are no valid UTF-8.
std::string quoted_body(std::string_view body) { return xstd::debug_quoted(xstd::utf8::lossy(body)); }

}  // namespace xupdate
