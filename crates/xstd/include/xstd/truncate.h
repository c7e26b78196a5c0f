#pragma once

// Shortening texts for display and logs. Limits count characters (Unicode
// scalar values), not bytes and not grapheme clusters.

#include <cstddef>
#include <string>
#include <string_view>

namespace xstd {

// The first `limit` characters followed by "..." when the text has more than
// `limit` characters; otherwise an unchanged copy.
std::string truncate_text(std::string_view text, std::size_t limit);

// The form used by the debug forms of message content: a limit of 96.
inline constexpr std::size_t kDebugTextLimit = 96;
std::string debug_text(std::string_view text);

// What a log line shows of a text from outside (a reply's line, a page, a
// body, a model's text): its first 512 characters, quoted with escapes as
// debug_quoted writes them, so that no log line grows with what was sent.
inline constexpr std::size_t kLogPreviewLimit = 512;
std::string log_preview(std::string_view text);

}  // namespace xstd
