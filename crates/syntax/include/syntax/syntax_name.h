#pragma once

// SyntaxName: the languages a code block may name. Its display form is the
// name as people write it ("JavaScript"); `name()` is that in lower case,
// the key by which a code block asks the highlighter for its language
// ("javascript"). Fourteen of the names have no grammar: asking for them
// highlights nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace syntax {

enum class SyntaxName : std::uint8_t {
  Plain, Bash, C, CMake, CSharp, Cpp, Css, Diff, Ejs, Elixir, Erb, Go, GraphQL, Html, Java, JavaScript,
  JsDoc, Json, Lua, Make, Markdown, MarkdownInline, Php, Proto, Python, Ruby, Rust, Scala, Sql, Swift,
  Toml, Tsx, TypeScript, Yaml, Zig,
};

inline constexpr std::size_t kSyntaxNameCount = 35;

// "Plain", "Bash", … "Zig".
std::string_view display_name(SyntaxName syntax_name);
// The display name in lower case: the language map's key.
std::string name(SyntaxName syntax_name);

}  // namespace syntax
