/*
 * Maps each SyntaxName to its display name, and to a lowercase form of it.
 */
#include "syntax/syntax_name.h"

#include <algorithm>

namespace syntax {

namespace {

// Indexed by the enumerator's value, so the order must match the enum; a new syntax needs its
// entry at the same position.
constexpr std::array<std::string_view, kSyntaxNameCount> kDisplayNames = {
    "Plain",    "Bash",       "C",    "CMake",  "CSharp",         "Cpp",   "Css",    "Diff",   "Ejs",
    "Elixir",   "Erb",        "Go",   "GraphQL", "Html",          "Java",  "JavaScript", "JsDoc", "Json",
    "Lua",      "Make",       "Markdown", "MarkdownInline", "Php", "Proto", "Python", "Ruby", "Rust",
    "Scala",    "Sql",        "Swift", "Toml",  "Tsx",            "TypeScript", "Yaml", "Zig",
};

}  // namespace

std::string_view display_name(SyntaxName syntax_name) { return kDisplayNames[static_cast<std::size_t>(syntax_name)]; }

std::string name(SyntaxName syntax_name) {
  std::string lower(display_name(syntax_name));
  // Only ASCII letters change, whatever the locale: "GraphQL" gives "graphql".
  std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lower;
}

}  // namespace syntax
