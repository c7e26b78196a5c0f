#pragma once

// Message content: what a message sends to a model or gets back from one.
//
// A Content is one text, or an ordered list of Parts: pieces of text, files
// on disk, web pages with their text, and the images models return (by URL,
// as Base64 text, or as a reply body not yet read). The provider request
// builders read it, the reply decoders build it, the database keeps it
// (content_json.h) and the chat window shows it.
//
//   Content content(xstd::SharedString("Describe this picture"));
//   content.add_part_(xfile_part);      // now the parts [Text, File]
//   content.text();                     // "Describe this picture"
//
// Rules:
// - Adding never merges: the text "a" followed by the text "b" is two Text
//   parts, and text() joins the Text parts with a blank line ("a\n\nb").
//   Appending a stream's text deltas to the last part is the caller's step.
// - The first added part turns the Text form into a list whose first part is
//   the old text, even an empty one; adding an empty list changes nothing.
// - Values own their fields; every text is a SharedString, so copies are
//   cheap and never copy text.
// - A BytesFile is read once: a copy holds the empty body, and builds with
//   assertions log a warning when a body that was never read is copied. Move
//   parts that may hold one.
// - Values may move between threads (built on the async runtime, used on the
//   main thread).
//
// "{:?}" writes the debug form for logs: texts are cut to 96 characters and
// a reply body is never read ("...").

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "http_client/async_body.h"
#include "xfile/file_type.h"
#include "xstd/shared_string.h"

namespace ai::api {

class Part;

// A piece of text.
struct Text {
  xstd::SharedString text;

  friend bool operator==(const Text&, const Text&) = default;
};

// A file on disk, attached by the user or written by the program.
struct File {
  // The path as UTF-8 text.
  xstd::SharedString path;
  // The name to show, when one was given.
  std::optional<xstd::SharedString> name;
  xfile::FileType file_type = xfile::FileType::Unknown;

  // "file://" and the path, each space written "%20"; nothing else is
  // escaped ("%", "#", "?" and non-ASCII letters stay as they are).
  xstd::SharedString file_url() const;
  Part into_part() &&;

  friend bool operator==(const File&, const File&) = default;
};

// A File for `path`; a path that is not valid UTF-8 gives the empty path text.
File file(const std::filesystem::path& path, std::optional<xstd::SharedString> name, xfile::FileType file_type);

// A web address and the text of the page it points to.
struct Link {
  xstd::SharedString url;
  xstd::SharedString content;

  Part into_part() &&;

  friend bool operator==(const Link&, const Link&) = default;
};

// A file at a remote URL (images a model returns as links).
struct RemoteFile {
  xstd::SharedString url;

  friend bool operator==(const RemoteFile&, const RemoteFile&) = default;
};

// A file held as standard Base64 text, without a data-URL prefix (images a
// model returns inline).
struct Base64File {
  xstd::SharedString base64;

  // "image/jpeg", "image/png", "image/gif" or "image/webp" by the first
  // decoded bytes; "image/png" for anything else. For data URLs.
  std::string_view media_type() const;
  Part into_part() &&;

  friend bool operator==(const Base64File&, const Base64File&) = default;
};

// A file whose bytes are a reply body not read yet (binary image replies),
// read once by whoever stores it.
class BytesFile {
 public:
  explicit BytesFile(http_client::AsyncBody bytes) : bytes_(std::move(bytes)) {}
  BytesFile(BytesFile&&) noexcept = default;
  BytesFile& operator=(BytesFile&&) noexcept = default;
  // A copy holds the empty body; the original keeps its bytes.
  BytesFile(const BytesFile& other);
  BytesFile& operator=(const BytesFile& other);

  http_client::AsyncBody& bytes_mut() { return bytes_; }

 private:
  http_client::AsyncBody bytes_;
};

class Part : public std::variant<Text, File, Link, RemoteFile, Base64File, BytesFile> {
 public:
  using variant::variant;
};

class Content {
 public:
  using Parts = std::vector<Part>;
  using Form = std::variant<xstd::SharedString, Parts>;

  // The empty text.
  Content() = default;
  explicit Content(xstd::SharedString text) : form_(std::move(text)) {}

  const Form& form() const { return form_; }
  Form& form() { return form_; }

  // Appends `part`; a Text content becomes the list [its text, part].
  void add_part_(Part part);
  // Appends `other`: its text as one Text part, or each of its parts in order.
  void add_content_(Content other);

  // The text itself, or the Text parts joined by "\n\n"; other parts add
  // nothing, not even a separator.
  xstd::SharedString text() const;
  // Copies of the Base64File parts in order; none when there are none.
  std::optional<std::vector<Base64File>> base64_files() const;

 private:
  Form form_;
};

// The list form holding `parts` as they are.
Content content_from_parts(Content::Parts parts);

}  // namespace ai::api

template <>
struct fmt::formatter<ai::api::Text> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Text& text, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::File> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::File& file, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::Link> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Link& link, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::RemoteFile> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::RemoteFile& file, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::Base64File> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Base64File& file, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::BytesFile> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::BytesFile& file, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::Part> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Part& part, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::api::Content> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::api::Content& content, fmt::format_context& ctx) const;
};
