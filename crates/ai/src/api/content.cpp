/*
 * Builds and combines message content, which is either one plain text or a list of typed parts,
 * and writes the debug form of both. Content starts in whichever form it was given; adding a part
 * to a text turns it into a list that begins with that text. The readers text() and base64_files()
 * accept both forms, so callers need not check which one is active. File records are moved into
 * parts through into_part(), and copying a BytesFile leaves its body behind.
 */
#include "ai/api/content.h"

#include <string>

#include "xfile/file_format.h"
#include "xlog/xlog.h"
#include "xstd/base64.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"
#include "xstd/utf8.h"

namespace ai::api {
namespace {

// True unless the body is known to have been read to its end.
[[maybe_unused]] bool may_hold_bytes(const http_client::AsyncBody& body) {
  // A buffer counts by what is left of it: 10 bytes at position 4 may still give bytes, at
  // position 10 they may not. A reader cannot tell in advance, so it counts as unread.
  return std::visit(xstd::Overloaded{
                        [](const http_client::AsyncBody::Empty&) { return false; },
                        [](const http_client::AsyncBody::Buffer& buffer) { return buffer.position < buffer.bytes.size(); },
                        [](const http_client::AsyncBody::Reader&) { return true; },
                    },
                    body.form());
}

// The check runs in debug builds only. With NDEBUG the body is empty and may_hold_bytes has no
// caller, hence [[maybe_unused]] on both.
void warn_if_unread([[maybe_unused]] const http_client::AsyncBody& body) {
#ifndef NDEBUG
  if (may_hold_bytes(body)) {
    XLOG_WARN_T("ai::api::content", "a BytesFile with an unread body was copied: the copy holds no bytes");
  }
#endif
}

}  // namespace

// ---- File, Link, Base64File, BytesFile ---------------------------------------

File file(const std::filesystem::path& path, std::optional<xstd::SharedString> name, xfile::FileType file_type) {
  // A path that is not valid UTF-8 gives a File with an empty path rather than an error; the name
  // and file type are kept either way.
  const std::string& text = path.native();
  return File{
      .path = xstd::utf8::is_valid(text) ? xstd::SharedString(std::string_view(text)) : xstd::SharedString(),
      .name = std::move(name),
      .file_type = file_type,
  };
}

xstd::SharedString File::file_url() const {
  std::string url = "file://";
  for (const char c : path.view()) {
    if (c == ' ') {
      url += "%20";
    } else {
      url += c;
    }
  }
  return xstd::SharedString(std::move(url));
}

Part File::into_part() && { return Part(std::move(*this)); }

Part Link::into_part() && { return Part(std::move(*this)); }

// Decodes only the start of the text, so the cost does not grow with the size of the image.
std::string_view Base64File::media_type() const {
  // 16 symbols decode to the 12 bytes that tell these formats apart; a text
  // that long carries no padding yet, and a shorter one is decoded whole.
  const auto prefix = xstd::base64::decode(base64.view().substr(0, 16));
  if (prefix) {
    const std::string_view bytes(reinterpret_cast<const char*>(prefix->data()), prefix->size());
    const xfile::FileFormat format = xfile::detect_format(bytes);
    if (format == xfile::formats::kJpeg) return "image/jpeg";
    if (format == xfile::formats::kGif) return "image/gif";
    if (format == xfile::formats::kWebp) return "image/webp";
  }
  // The answer for PNG data and also the fallback: text that does not decode, or decodes to a
  // format not tested above, is reported as PNG too.
  return "image/png";
}

Part Base64File::into_part() && { return Part(std::move(*this)); }

// The copy takes nothing from the other body, which stays as it was; only moving a BytesFile can
// carry the bytes along.
BytesFile::BytesFile(const BytesFile& other) { warn_if_unread(other.bytes_); }

BytesFile& BytesFile::operator=(const BytesFile& other) {
  // Without this test, assigning a BytesFile to itself would throw its own body away. For two
  // different objects the target loses its old body and ends up with a fresh one.
  if (this != &other) {
    warn_if_unread(other.bytes_);
    bytes_ = http_client::AsyncBody();
  }
  return *this;
}

// ---- Content -------------------------------------------------------------------

Content content_from_parts(Content::Parts parts) {
  // Sets the form directly instead of adding parts one by one, so the result is in list form even
  // for an empty list or a single Text.
  Content content;
  content.form() = std::move(parts);
  return content;
}

// In list form the part goes to the end. In text form the text first becomes a Text part, so "a"
// plus a File gives [Text "a", File]; an empty text is kept as an empty Text part.
void Content::add_part_(Part part) {
  if (auto* parts = std::get_if<Parts>(&form_)) {
    parts->push_back(std::move(part));
    return;
  }
  Parts parts;
  parts.reserve(2);
  // Moves the string out while form_ still holds the text alternative; form_ is replaced by the
  // list only after both parts are in place.
  parts.emplace_back(Text{std::get<xstd::SharedString>(std::move(form_))});
  parts.push_back(std::move(part));
  form_ = std::move(parts);
}

// Appends the other content in its own order, a plain text counting as one Text part. This content
// ends up in list form, except that an empty list adds nothing and leaves the form unchanged.
void Content::add_content_(Content other) {
  if (auto* text = std::get_if<xstd::SharedString>(&other.form_)) {
    add_part_(Text{std::move(*text)});
    return;
  }
  for (Part& part : std::get<Parts>(other.form_)) add_part_(std::move(part));
}

// Joins the Text parts with a blank line between them and skips the other kinds: [File, Text "a",
// Link, Text "b"] gives "a", a blank line, "b".
xstd::SharedString Content::text() const {
  if (const auto* text = std::get_if<xstd::SharedString>(&form_)) return *text;
  std::string joined;
  bool first = true;
  for (const Part& part : std::get<Parts>(form_)) {
    const auto* text = std::get_if<Text>(&part);
    if (text == nullptr) continue;
    if (!first) joined += "\n\n";
    joined += text->text.view();
    // Cleared only once a Text part was added, so skipped parts before it cause no leading
    // separator. Testing joined for emptiness instead would lose the separator after an empty
    // first text.
    first = false;
  }
  return xstd::SharedString(std::move(joined));
}

// Gives nullopt both for plain text and for a list without a Base64File, so a returned vector has
// at least one element. The files are copies; the content keeps its own.
std::optional<std::vector<Base64File>> Content::base64_files() const {
  const auto* parts = std::get_if<Parts>(&form_);
  if (parts == nullptr) return std::nullopt;
  std::vector<Base64File> files;
  for (const Part& part : *parts) {
    if (const auto* file = std::get_if<Base64File>(&part)) files.push_back(*file);
  }
  if (files.empty()) return std::nullopt;
  return files;
}

}  // namespace ai::api

// ---- Debug forms ------------------------------------------------------------------

namespace {

// A text for a log line: quoted, and cut to the debug length.
std::string shown(std::string_view text) { return xstd::debug_quoted(xstd::debug_text(text)); }

}  // namespace

fmt::format_context::iterator fmt::formatter<ai::api::Text>::format(const ai::api::Text& text,
                                                                    fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "Text {{ text: {} }}", shown(text.text));
}

fmt::format_context::iterator fmt::formatter<ai::api::File>::format(const ai::api::File& file,
                                                                    fmt::format_context& ctx) const {
  const std::string name = file.name ? fmt::format("Some({:?})", *file.name) : std::string("None");
  return fmt::format_to(ctx.out(), "File {{ path: {:?}, name: {}, file_type: {:?} }}", file.path, name,
                        file.file_type);
}

fmt::format_context::iterator fmt::formatter<ai::api::Link>::format(const ai::api::Link& link,
                                                                    fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "Link {{ url: {:?}, content: {} }}", link.url, shown(link.content));
}

fmt::format_context::iterator fmt::formatter<ai::api::RemoteFile>::format(const ai::api::RemoteFile& file,
                                                                          fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "RemoteFile {{ url: {:?} }}", file.url);
}

fmt::format_context::iterator fmt::formatter<ai::api::Base64File>::format(const ai::api::Base64File& file,
                                                                          fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "Base64File {{ base64: {} }}", shown(file.base64));
}

fmt::format_context::iterator fmt::formatter<ai::api::BytesFile>::format(const ai::api::BytesFile&,
                                                                         fmt::format_context& ctx) const {
  // The body is left out of the log form, so formatting does not read or consume it.
  return fmt::format_to(ctx.out(), "BytesFile {{ bytes: ... }}");
}

// Text prints as its bare record, while the other kinds are wrapped in the name of the
// alternative: a Link part prints as Link { link: Link { url: …, content: … } }.
fmt::format_context::iterator fmt::formatter<ai::api::Part>::format(const ai::api::Part& part,
                                                                    fmt::format_context& ctx) const {
  return std::visit(
      xstd::Overloaded{
          [&](const ai::api::Text& text) { return fmt::format_to(ctx.out(), "{:?}", text); },
          [&](const ai::api::File& file) { return fmt::format_to(ctx.out(), "File {{ file: {:?} }}", file); },
          [&](const ai::api::Link& link) { return fmt::format_to(ctx.out(), "Link {{ link: {:?} }}", link); },
          [&](const ai::api::RemoteFile& file) {
            return fmt::format_to(ctx.out(), "RemoteFile {{ remote_file: {:?} }}", file);
          },
          [&](const ai::api::Base64File& file) {
            return fmt::format_to(ctx.out(), "Base64File {{ base64_file: {:?} }}", file);
          },
          [&](const ai::api::BytesFile& file) {
            return fmt::format_to(ctx.out(), "BytesFile {{ bytes_file: {:?} }}", file);
          },
      },
      part);
}

// Plain text prints as Text("hi") and a list as Parts([…]), so a log line tells a text from a list
// with one Text part, which prints as Parts([Text { text: "hi" }]).
fmt::format_context::iterator fmt::formatter<ai::api::Content>::format(const ai::api::Content& content,
                                                                       fmt::format_context& ctx) const {
  if (const auto* text = std::get_if<xstd::SharedString>(&content.form())) {
    return fmt::format_to(ctx.out(), "Text({})", shown(*text));
  }
  auto out = fmt::format_to(ctx.out(), "Parts([");
  bool first = true;
  for (const ai::api::Part& part : std::get<ai::api::Content::Parts>(content.form())) {
    if (!first) out = fmt::format_to(out, ", ");
    // Each write goes on from the iterator that the previous one returned.
    out = fmt::format_to(out, "{:?}", part);
    first = false;
  }
  return fmt::format_to(out, "])");
}
