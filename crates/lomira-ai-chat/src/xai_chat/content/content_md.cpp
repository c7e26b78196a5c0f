/*
 * Renders a message's content as markdown, with images and PDFs written as HTML tags inside it. A
 * plain string or a single text part is returned as it is; a longer list is rendered part by part
 * into one string. Names, URLs and titles are escaped for the place they are put in, because they
 * come from files and web pages.
 */
#include "lomira_ai_chat/xai_chat/content/content_md.h"

#include <variant>

#include <fmt/core.h>

#include "ai/html/markdown.h"
#include "lomira_ai_chat/xai_chat/content/link_content_md.h"
#include "xhtml/document.h"
#include "xlog/xlog.h"
#include "xstd/overloaded.h"
#include "xstd/truncate.h"

namespace lomira_ai_chat::xai_chat::content {

namespace {

constexpr std::string_view kContentMdLogTarget = "lomira_ai_chat::xai_chat::content::content_md";

// `value` for a double-quoted attribute.
std::string attribute_value(std::string_view value) {
  // One pass over the characters, so the "&" of an inserted entity is not escaped again: a"b&c
  // becomes a&quot;b&amp;c.
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string link_md(const ai::api::Link& link) {
  // The order matters: the title is decoded before it is cut, so the cut cannot split an entity
  // such as &amp;, and it is escaped last, so the cut cannot split an escape either.
  const std::string title = xstd::truncate_text(xhtml::decode_title_text(link_title(link)), kLinkTitleLimit);
  return fmt::format("[{}]({})\n", ai::html::escape_markdown_text(title),
                     ai::html::markdown_link_destination(link.url));
}

}  // namespace

std::string render_file(ai::api::Role role, const ai::api::File& file) {
  XLOG_DEBUG_T(kContentMdLogTarget, "file={:?}", file);
  const std::string name = attribute_value(file.name ? std::string_view(*file.name) : "");
  const std::string url = attribute_value(file.file_url());
  // Every role other than user gets the assistant's class.
  const std::string_view css_class = ai::api::is_user(role) ? "user-content" : "assistant-content";
  if (xfile::is_image(file.file_type)) {
    return fmt::format("<img title=\"{}\" src=\"{}\" class=\"{}\" />\n\n", name, url, css_class);
  }
  if (xfile::is_pdf(file.file_type)) {
    return fmt::format("<embed name=\"{}\" src=\"{}\" class=\"{}\" />\n", name, url, css_class);
  }
  // Files that are neither image nor PDF add nothing to the markdown.
  return {};
}

xstd::SharedString content_md(ai::api::Role role, const ai::api::Content& content) {
  if (const auto* text = std::get_if<xstd::SharedString>(&content.form())) return *text;
  const auto& parts = std::get<ai::api::Content::Parts>(content.form());
  if (parts.size() == 1) {
    if (const auto* text = std::get_if<ai::api::Text>(&parts.front())) return text->text;
    if (const auto* file = std::get_if<ai::api::File>(&parts.front())) {
      // A file on its own gets a line "File" ahead of its tag, which stays alone if the file's
      // type has no tag.
      return xstd::SharedString("File\n" + render_file(role, *file));
    }
    return {};
  }
  std::string markdown;
  for (const ai::api::Part& part : parts) {
    // Part kinds without a handler of their own fall to the generic one and add nothing.
    std::visit(xstd::Overloaded{
                   [&](const ai::api::Text& text) {
                     markdown += text.text;
                     // The blank line ends the paragraph, so the next part does not run on from
                     // this text.
                     markdown += "\n\n";
                   },
                   [&](const ai::api::File& file) { markdown += render_file(role, file); },
                   [&](const ai::api::Link& link) { markdown += link_md(link); },
                   [](const auto&) {},
               },
               part);
  }
  return xstd::SharedString(std::move(markdown));
}

}  // namespace lomira_ai_chat::xai_chat::content
