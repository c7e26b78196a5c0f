/*
 * Maps SemanticVersion to and from a JSON object through one member table that serves both
 * directions, with a further check on reading that runs the identifier texts through the version
 * parser.
 */
#include "xsemantic_version/semantic_version_json.h"

#include "xstd/json/schema.h"

namespace xsemantic_version {
namespace {

using xstd::json::member;

// Must be constexpr, as it is a template argument of RecordCodec below.
constexpr auto version_members = xstd::json::record(
    member("major", &SemanticVersion::major), member("minor", &SemanticVersion::minor),
    member("patch", &SemanticVersion::patch), member("pre", &SemanticVersion::pre).or_default().omit_when_empty(),
    member("build", &SemanticVersion::build).or_default().omit_when_empty());

using Members = xstd::json::RecordCodec<SemanticVersion, version_members>;

}  // namespace
}  // namespace xsemantic_version

namespace xstd::json {

using xsemantic_version::SemanticVersion;

Status Codec<SemanticVersion>::read(Node node, SemanticVersion& out) {
  if (auto status = xsemantic_version::Members::read(node, out); !status) return status;
  // The identifiers must read back from the version's text.
  if (out.pre.empty() && out.build.empty()) return {};
  // The parse result is used only for its error: "pre": "01" after 1, 2, 3 gives "1.2.3-01", which
  // the parser refuses. By then out already holds the members read.
  if (auto parsed = SemanticVersion::parse(out.to_string()); !parsed) {
    return std::unexpected(node.invalid_value(fmt::format("a semantic version ({})", parsed.error().message())));
  }
  return {};
}

void Codec<SemanticVersion>::write(Writer& writer, const SemanticVersion& version) {
  xsemantic_version::Members::write(writer, version);
}

}  // namespace xstd::json
