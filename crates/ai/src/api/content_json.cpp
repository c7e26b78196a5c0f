/*
 * Stores Content as JSON and reads it back. Writing copies the content into StoredContent, a
 * narrower type that holds only text, files and links, and serializes that; reading parses the
 * same type and moves its records into Content. Both directions share one set of schemas, so a
 * change to a schema changes the stored form for reading and writing alike. A part that has no
 * stored form makes the whole write fail.
 */
#include "ai/api/content_json.h"

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "xfile/file_type_json.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/overloaded.h"
#include "xstd/shared_string_json.h"

namespace ai::api {

// The records of the storable parts.

static constexpr auto json_schema(std::type_identity<Text>) {
  using namespace xstd::json;
  return record(member("text", &Text::text));
}

static constexpr auto json_schema(std::type_identity<File>) {
  using namespace xstd::json;
  return record(member("path", &File::path), member("name", &File::name).null_when_absent(),
                member("file_type", &File::file_type));
}

static constexpr auto json_schema(std::type_identity<Link>) {
  using namespace xstd::json;
  return record(member("url", &Link::url), member("content", &Link::content));
}

namespace {

// What the stored form can hold: Content and Part without the parts that
// cannot be stored, named as they are for the reader's messages.
struct StoredPart : std::variant<Text, File, Link> {
  using variant::variant;
  static constexpr std::string_view type_name = "ai::api::Part";
};

struct StoredContent : std::variant<xstd::SharedString, std::vector<StoredPart>> {
  using variant::variant;
  static constexpr std::string_view type_name = "ai::api::Content";
};

constexpr auto json_schema(std::type_identity<StoredPart>) {
  using namespace xstd::json;
  // The "type" member picks the record. These tag names are part of the stored form: renaming one
  // makes content stored earlier unreadable.
  return tagged("type", tag<Text>("text"), tag<File>("file"), tag<Link>("link"));
}

// No tag is needed because the JSON shape tells the alternatives apart: a string is plain text, an
// array is a list of parts.
constexpr auto json_schema(std::type_identity<StoredContent>) { return xstd::json::untagged(); }

// Each kind of part has its own case and there is no catch-all, so a new kind in Part does not
// compile until someone decides here whether it can be stored.
xstd::Result<StoredPart> stored_part(const Part& part) {
  return std::visit(xstd::Overloaded{
                        [](const Text& text) -> xstd::Result<StoredPart> { return text; },
                        [](const File& file) -> xstd::Result<StoredPart> { return file; },
                        [](const Link& link) -> xstd::Result<StoredPart> { return link; },
                        [](const RemoteFile&) -> xstd::Result<StoredPart> {
                          return xstd::fail("the enum variant Part::RemoteFile cannot be serialized");
                        },
                        [](const Base64File&) -> xstd::Result<StoredPart> {
                          return xstd::fail("the enum variant Part::Base64File cannot be serialized");
                        },
                        [](const BytesFile&) -> xstd::Result<StoredPart> {
                          return xstd::fail("the enum variant Part::BytesFile cannot be serialized");
                        },
                    },
                    part);
}

}  // namespace

xstd::Result<std::string> content_to_json(const Content& content) {
  if (const auto* text = std::get_if<xstd::SharedString>(&content.form())) {
    return xstd::json::to_string(StoredContent(*text));
  }
  const auto& parts = std::get<Content::Parts>(content.form());
  std::vector<StoredPart> stored;
  stored.reserve(parts.size());
  // The first part that cannot be stored ends the function with its error: [Text, Base64File,
  // Text] yields no JSON at all, not a list with a gap.
  for (const Part& part : parts) stored.push_back(XTRY(stored_part(part)));
  return xstd::json::to_string(StoredContent(std::move(stored)));
}

xstd::Result<Content> content_from_json(std::string_view json) {
  auto stored = xstd::json::from_str<StoredContent>(json);
  // Whatever made the parse fail, the caller gets this one fixed message; the parser's own error
  // is dropped.
  if (!stored) return xstd::fail(std::string(kContentMismatch));
  if (auto* text = std::get_if<xstd::SharedString>(&*stored)) return Content(std::move(*text));
  Content::Parts parts;
  for (StoredPart& part : std::get<std::vector<StoredPart>>(*stored)) {
    parts.push_back(std::visit([](auto& record) { return Part(std::move(record)); }, part));
  }
  // Keeps the list form, so "[]" reads back as content with no parts and not as an empty text.
  return content_from_parts(std::move(parts));
}

}  // namespace ai::api
