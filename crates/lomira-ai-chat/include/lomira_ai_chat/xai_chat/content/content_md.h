#pragma once

// A message's content as the Markdown the message views show: texts as they
// are, attached images and PDF files as "img" and "embed" tags pointing at
// their copies in the files folder, fetched pages as links titled with the
// page's title.
//
//   content_md(Role::User, content)   // "Hi\n\n[Title](https://x.org)\n<img title=\"cat.png\" ...
//
// One text, or a list of exactly one Text part, is returned as it is; a list
// of one File part gives "File\n" and its tag; a list of one other part gives
// nothing. Longer (and empty) lists join their parts in order: a text and a
// blank line, a file's tag, "[" title "](" url ")\n" for a link.
//
// Names, URLs and titles come from outside (file names the user picked, pages
// from the web), so none of them can become markup: attribute values are
// escaped ("&", "<", ">", "\""), link titles are Markdown-escaped after their
// character references are decoded, and link URLs are written so that nothing
// in them ends the link (ai/html/markdown.h).
//
// Pure functions of their arguments; called on the main thread while
// rendering.

#include <string>

#include "ai/api/content.h"
#include "ai/api/role.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::xai_chat::content {

inline constexpr std::size_t kLinkTitleLimit = 50;

xstd::SharedString content_md(ai::api::Role role, const ai::api::Content& content);

// An image's "img" tag and a blank line, a PDF's "embed" tag and a line
// feed, with the class "user-content" or "assistant-content" by `role`; empty
// for any other file.
std::string render_file(ai::api::Role role, const ai::api::File& file);

}  // namespace lomira_ai_chat::xai_chat::content
