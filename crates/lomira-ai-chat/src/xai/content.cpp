/*
 * Turns a message's stored content into content of text and Base64 images, reading attachments
 * from the files folder on the way. A plain string passes through unchanged, while a list is
 * converted part by part: parts that yield nothing are dropped and the others keep their order. An
 * attachment must lie inside the folder, and its bytes, not its name or recorded type, decide how
 * it is converted. Reading files and extracting PDF text block the caller, so the entry point
 * belongs on a blocking thread.
 */
#include "lomira_ai_chat/xai/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include <fmt/core.h>

#include "ai/html/markdown.h"
#include "xai/pdf_text.h"
#include "xfile/classify.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xstd/base64.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"

namespace lomira_ai_chat::xai {

namespace {

constexpr std::string_view kContentLogTarget = "lomira_ai_chat::xai::content";

// Whether `path` names a place inside `dir`; both are canonical.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& dir) {
  // The comparison goes by whole path components. Against /a/files, the file /a/files/x gives "x"
  // and passes, while /a/files2/x gives "../files2/x" and the folder itself gives ".", so both are
  // turned away. An empty result means that no relative path exists.
  const auto relative = path.lexically_relative(dir);
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// The bytes of the regular file at `path` when it lies inside `files_dir`.
std::optional<std::string> read_attachment(std::string_view path, const std::filesystem::path& files_dir) {
  // canonical() needs an existing path, so a missing folder, a missing file and an empty
  // `files_dir` all end in none here.
  std::error_code error;
  const auto dir = std::filesystem::canonical(files_dir, error);
  if (error) return std::nullopt;
  const auto file = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error || !lies_inside(file, dir)) return std::nullopt;

  // The canonical path holds no link; one put in its place meanwhile is not followed.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Set only once the end of the file is reached, so a read error gives none and not a truncated
  // file. An empty file gives an empty string, which is not none.
  std::optional<std::string> bytes;
  struct stat status {};
  // The kind is checked on the open descriptor, so it describes the very file that is read. A
  // directory can also be opened read-only and is turned away here.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    std::string read;
    // The size is only a hint for the allocation; the loop reads until end of file, even if the
    // file has grown since.
    read.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      // A signal arrived before any byte was read; the same read is tried again.
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) break;
      if (count == 0) {
        bytes = std::move(read);
        break;
      }
      read.append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return bytes;
}

// A file "notes.txt" holding "abc" gives "File name: notes.txt:", a blank line, then "File
// content: abc". Without a name that place stays empty.
std::string file_text_part(const ai::api::File& file, std::string_view text) {
  return fmt::format("File name: {}:\n\nFile content: {}", file.name ? std::string_view(*file.name) : "", text);
}

// None drops this one attachment from the message; the caller carries on with the other parts.
std::optional<ai::api::Part> convert_file(const ai::api::File& file, const std::filesystem::path& files_dir) {
  const auto bytes = read_attachment(file.path, files_dir);
  if (!bytes) {
    XLOG_WARN_T(kContentLogTarget, "Check file name={} in files data, it should be available",
                file.name ? std::string_view(*file.name) : "");
    return std::nullopt;
  }
  if (xfile::is_image_file(*bytes)) {
    return ai::api::Base64File{xstd::SharedString(xstd::base64::encode(std::string_view(*bytes)))}.into_part();
  }
  if (xfile::is_pdf_file(*bytes)) {
    auto text = pdf_text(*bytes);
    XLOG_TRACE_T(kContentLogTarget, "File, pdf content={}",
                 text ? fmt::format("Ok({:?})", xstd::SharedString(xstd::debug_text(*text)))
                      : fmt::format("Err({})", text.error().message()));
    // A PDF without readable text is left out, and its error appears only in the trace above.
    if (!text) return std::nullopt;
    return ai::api::Text{xstd::SharedString(file_text_part(file, *text))};
  }
  if (xfile::is_text_file(*bytes)) {
    XLOG_TRACE_T(kContentLogTarget, "File, plain text content={:?}", xstd::SharedString(xstd::debug_text(*bytes)));
    return ai::api::Text{xstd::SharedString(file_text_part(file, *bytes))};
  }
  return std::nullopt;
}

// Text is kept and a link becomes text with its URL ahead of its page as markdown. The generic
// handler takes the part kinds not named here and drops them.
std::optional<ai::api::Part> convert_part(const ai::api::Part& part, const std::filesystem::path& files_dir) {
  return std::visit(
      xstd::Overloaded{
          [](const ai::api::Text& text) -> std::optional<ai::api::Part> { return text; },
          [](const ai::api::Link& link) -> std::optional<ai::api::Part> {
            return ai::api::Text{xstd::SharedString(fmt::format("Link url: {}\n\nLink content: {}",
                                                                std::string_view(link.url),
                                                                ai::html::markdown_from_html(link.content)))};
          },
          [&](const ai::api::File& file) { return convert_file(file, files_dir); },
          [](const auto&) -> std::optional<ai::api::Part> { return std::nullopt; },
      },
      part);
}

}  // namespace

ai::api::Content content_from_conversation_content(const ai::api::Content& content,
                                                   const std::filesystem::path& files_dir) {
#ifndef NDEBUG
  // Checked in debug builds only; a release build converts on whatever thread it is called from.
  if (!xruntime::on_blocking_thread()) xlog::fatal("message content is converted on a blocking thread of the runtime");
#endif
  if (const auto* text = std::get_if<xstd::SharedString>(&content.form())) return ai::api::Content(*text);
  ai::api::Content::Parts parts;
  for (const ai::api::Part& part : std::get<ai::api::Content::Parts>(content.form())) {
    if (auto converted = convert_part(part, files_dir)) parts.push_back(std::move(*converted));
  }
  auto converted = ai::api::content_from_parts(std::move(parts));
  XLOG_TRACE_T(kContentLogTarget, "new_parts={:?}", converted);
  return converted;
}

}  // namespace lomira_ai_chat::xai
