/*
 * Keeps one compiled tree-sitter query per registered language and hands out copies styled by a
 * theme. A name is looked up in registered_index, and that index selects both the entry of
 * kRegistered and the slot of compiled_languages. The slot is filled once, by compiled(), through
 * query_text and Syntax::make with an empty theme; styled() then copies the result with the
 * theme's styles filled in, so a theme change does not compile again. A failed compile is kept as
 * well and returned to later callers.
 */
#include "syntax/language_table.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/core.h>
#include <tree_sitter/api.h>

#include "embedded/query_files.h"
#include "query_predicates.h"
#include "syntax/syntax_name.h"
#include "xstd/embedded_file.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"

extern "C" {
const TSLanguage* tree_sitter_bash(void);
const TSLanguage* tree_sitter_c(void);
const TSLanguage* tree_sitter_cpp(void);
const TSLanguage* tree_sitter_css(void);
const TSLanguage* tree_sitter_elixir(void);
const TSLanguage* tree_sitter_go(void);
const TSLanguage* tree_sitter_html(void);
const TSLanguage* tree_sitter_java(void);
const TSLanguage* tree_sitter_javascript(void);
const TSLanguage* tree_sitter_json(void);
const TSLanguage* tree_sitter_lua(void);
const TSLanguage* tree_sitter_markdown(void);
const TSLanguage* tree_sitter_php_only(void);
const TSLanguage* tree_sitter_python(void);
const TSLanguage* tree_sitter_ruby(void);
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_scala(void);
const TSLanguage* tree_sitter_sql(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_yaml(void);
const TSLanguage* tree_sitter_zig(void);
}

namespace syntax {

namespace {

struct Registered {
  SyntaxName name;
  // A function, not its result, so that the table can be constexpr; it is called when the query is
  // compiled.
  const TSLanguage* (*language)();
  // The grammar folders whose highlights.scm make the query, in order.
  std::array<std::string_view, 2> queries;
};

// In the order the table is built.
constexpr std::array<Registered, 21> kRegistered = {{
    {SyntaxName::Bash, tree_sitter_bash, {"bash"}},
    {SyntaxName::C, tree_sitter_c, {"c"}},
    {SyntaxName::Cpp, tree_sitter_cpp, {"c", "cpp"}},
    {SyntaxName::Css, tree_sitter_css, {"css"}},
    {SyntaxName::Elixir, tree_sitter_elixir, {"elixir"}},
    {SyntaxName::Go, tree_sitter_go, {"go"}},
    {SyntaxName::Html, tree_sitter_html, {"html"}},
    {SyntaxName::Java, tree_sitter_java, {"java"}},
    {SyntaxName::JavaScript, tree_sitter_javascript, {"javascript"}},
    {SyntaxName::TypeScript, tree_sitter_typescript, {"typescript", "javascript"}},
    {SyntaxName::Json, tree_sitter_json, {"json"}},
    {SyntaxName::Lua, tree_sitter_lua, {"lua"}},
    {SyntaxName::Markdown, tree_sitter_markdown, {"markdown"}},
    {SyntaxName::Php, tree_sitter_php_only, {"php"}},
    {SyntaxName::Python, tree_sitter_python, {"python"}},
    {SyntaxName::Ruby, tree_sitter_ruby, {"ruby"}},
    {SyntaxName::Rust, tree_sitter_rust, {"rust"}},
    {SyntaxName::Scala, tree_sitter_scala, {"scala"}},
    {SyntaxName::Sql, tree_sitter_sql, {"sql"}},
    {SyntaxName::Yaml, tree_sitter_yaml, {"yaml"}},
    {SyntaxName::Zig, tree_sitter_zig, {"zig"}},
}};

// Mended faults of the packaged queries: (folder, what it says, what it means).
struct QueryMend {
  std::string_view folder;
  std::string_view written;
  std::string_view meant;
};
// Matched byte for byte within its folder's query. When the packaged query no longer holds the
// text, query_text stops the program, so an entry must leave together with the fault it mends.
constexpr QueryMend kQueryMends[] = {
    // A stray quote after "$" made the all-capitals constant pattern match nothing.
    {"rust", R"("^[A-Z][A-Z\\d_]+$'")", R"("^[A-Z][A-Z\\d_]+$")"},
};

// Joins the folders' queries in table order, so Cpp gets the c query followed by the cpp one.
std::string query_text(const Registered& registered) {
  std::string text;
  for (const std::string_view folder : registered.queries) {
    // A language with one folder leaves its second slot empty.
    if (folder.empty()) continue;
    const std::string path = fmt::format("{}/queries/highlights.scm", folder);
    const auto file = xstd::find_embedded_file(detail::query_files(), path);
    if (!file) xlog::fatal(fmt::format("highlight query {} should be built in", path));
    std::string query(file->text());
    for (const QueryMend& mend : kQueryMends) {
      if (mend.folder != folder) continue;
      const std::size_t at = query.find(mend.written);
      if (at == std::string::npos) xlog::fatal(fmt::format("the {} query should hold {}", folder, mend.written));
      query.replace(at, mend.written.size(), mend.meant);
    }
    text += query;
    // Ends the last line, so a closing comment cannot swallow the next folder's first line.
    text += '\n';
  }
  return text;
}

std::string_view query_error_kind(TSQueryError error) {
  switch (error) {
    case TSQueryErrorSyntax: return "syntax";
    case TSQueryErrorNodeType: return "node type";
    case TSQueryErrorField: return "field";
    case TSQueryErrorCapture: return "capture";
    case TSQueryErrorStructure: return "structure";
    case TSQueryErrorLanguage: return "language";
    default: return "predicate";
  }
}

constexpr std::string_view kLanguageTableLogTarget = "syntax::language_table";

// A language's query compiled, unstyled: once per process, on first use,
// on whichever thread asks first; the others wait for it.
struct CompiledLanguage {
  std::once_flag once;
  // Empty until the compile has run, then the Syntax or the error it ended with.
  std::optional<xstd::Result<Syntax>> syntax;
  std::atomic<bool> done{false};  // `syntax` is set, for a look that must not wait
};

std::array<CompiledLanguage, kRegistered.size()>& compiled_languages() {
  static std::array<CompiledLanguage, kRegistered.size()> languages;
  return languages;
}

const xstd::Result<Syntax>& compiled(std::size_t index) {
  CompiledLanguage& language = compiled_languages()[index];
  // A failure is stored like a success, so it is logged once and not tried again. The reference
  // returned stays valid because the slots are static.
  std::call_once(language.once, [&] {
    const Registered& registered = kRegistered[index];
    language.syntax = Syntax::make(syntax::name(registered.name), query_text(registered), registered.language(),
                                   SyntaxTheme{});
    if (!*language.syntax) XLOG_ERROR_T(kLanguageTableLogTarget, "{}", language.syntax->error().report());
    // Release pairs with the acquire load in syntax_compiled: whoever sees true also sees the
    // result set. It is stored after a failed compile too.
    language.done.store(true, std::memory_order_release);
  });
  return *language.syntax;
}

// The index of the language named `name`. Asked on every frame for each
// code block whose language the table lacks.
std::optional<std::size_t> registered_index(std::string_view name) {
  // Built on the first call and kept, so a lookup only compares strings. The match is exact, and a
  // name's position is its index in kRegistered.
  static const std::array<std::string, kRegistered.size()> names = [] {
    std::array<std::string, kRegistered.size()> lower;
    for (std::size_t index = 0; index < kRegistered.size(); ++index) lower[index] = syntax::name(kRegistered[index].name);
    return lower;
  }();
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

xstd::Result<Syntax> styled(std::size_t index, const SyntaxTheme& theme) {
  const xstd::Result<Syntax>& syntax = compiled(index);
  if (!syntax) return std::unexpected(syntax.error());
  return syntax->with_theme(theme);
}

// The shared_ptr holds the query as const, while ts_query_delete takes a mutable pointer.
struct QueryDelete {
  void operator()(const TSQuery* query) const { ts_query_delete(const_cast<TSQuery*>(query)); }
};

}  // namespace

xstd::Result<Syntax> Syntax::make(std::string name, std::string_view query_text, const TSLanguage* language,
                                  const SyntaxTheme& theme) {
  std::uint32_t error_offset = 0;
  TSQueryError error = TSQueryErrorNone;
  TSQuery* query = ts_query_new(language, query_text.data(), static_cast<std::uint32_t>(query_text.size()),
                                &error_offset, &error);
  if (query == nullptr) {
    // Rows and columns count from 0, in bytes. For the text (a), a newline and (b with the error
    // at offset 5, one newline precedes it, so the row is 1; the line starts at 4, so the column
    // is 1.
    const std::string_view before = query_text.substr(0, error_offset);
    const std::size_t row = static_cast<std::size_t>(std::ranges::count(before, '\n'));
    const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const std::string_view rest = query_text.substr(error_offset);
    return xstd::fail(fmt::format("query error of \"{}\": {} error at row {}, column {}, offset {}: {:?}", name,
                                  query_error_kind(error), row, error_offset - line_start, error_offset,
                                  rest.substr(0, rest.find('\n'))));
  }
  Syntax syntax;
  // Owned from here on, so the early return below frees it. Copies of a Syntax share this one
  // query.
  syntax.query_ = std::shared_ptr<const TSQuery>(query, QueryDelete{});
  auto predicates = detail::QueryPredicates::compile(*query);
  if (!predicates) return std::unexpected(std::move(predicates.error()).context(fmt::format("query of \"{}\"", name)));
  syntax.predicates_ = std::make_shared<const detail::QueryPredicates>(std::move(*predicates));
  syntax.capture_styles_ = new_syntax_highlight_styles(*query, theme);
  syntax.language_ = language;
  syntax.name_ = std::move(name);
  return syntax;
}

CaptureStyles Syntax::new_syntax_highlight_styles(const TSQuery& query, const SyntaxTheme& theme) {
  CaptureStyles styles;
  const std::uint32_t count = ts_query_capture_count(&query);
  for (std::uint32_t index = 0; index < count; ++index) {
    std::uint32_t length = 0;
    const char* chars = ts_query_capture_name_for_id(&query, index, &length);
    const std::string_view capture(chars, length);
    // The shortest key that is a prefix of the name: two such keys always
    // differ in length, so the theme's key order never decides.
    const std::pair<const std::string, Style>* chosen = nullptr;
    for (const auto& entry : theme.styles) {
      // A plain prefix test: with theme keys "function" and "function.method", a capture named
      // function.method takes the style of "function", 8 characters against 15.
      if (capture.starts_with(entry.first) && (chosen == nullptr || entry.first.size() < chosen->first.size())) {
        chosen = &entry;
      }
    }
    // No entry is made, which lets the capture take the style of the one it sits in when
    // highlighting.
    if (chosen == nullptr) continue;
    const Style& style = chosen->second;
    styles.emplace(index, SyntaxHighlightStyle{
                              .name = xstd::SharedString(capture),
                              .text_color = style.fg ? to_rgba(*style.fg) : std::nullopt,
                              .text_bg = style.bg ? to_rgba(*style.bg) : std::nullopt,
                              .font_weight = std::nullopt,
                              .font_style = std::nullopt,
                          });
  }
  return styles;
}

// The copy shares the query and the predicates; only the style map is built anew.
Syntax Syntax::with_theme(const SyntaxTheme& theme) const {
  Syntax styled = *this;
  styled.capture_styles_ = new_syntax_highlight_styles(*query_, theme);
  return styled;
}

// An unknown name gives an empty optional, not an error; an error means the language is registered
// but its query did not compile.
xstd::Result<std::optional<Syntax>> find_syntax(std::string_view name, const SyntaxTheme& theme) {
  const std::optional<std::size_t> index = registered_index(name);
  if (!index) return std::nullopt;
  return styled(*index, theme);
}

// Reads the flag alone and so does not wait for a compile under way. True for an unknown name,
// where there is nothing to compile, and after a failed compile.
bool syntax_compiled(std::string_view name) {
  const std::optional<std::size_t> index = registered_index(name);
  return !index || compiled_languages()[*index].done.load(std::memory_order_acquire);
}

// Compiles on the calling thread, or waits for the thread already at it. An unknown name gives
// true; false means the query failed to compile.
bool compile_syntax(std::string_view name) {
  const std::optional<std::size_t> index = registered_index(name);
  return !index || compiled(*index).has_value();
}

xstd::Result<SyntaxMap> new_syntax_map(const SyntaxTheme& theme) {
  SyntaxMap map;
  // Compiles each language not yet compiled, and the first failure discards the map built so far.
  for (std::size_t index = 0; index < kRegistered.size(); ++index) {
    auto made = styled(index, theme);
    if (!made) return std::unexpected(std::move(made.error()));
    // Copied out before the Syntax that holds it is moved into the map.
    std::string key = made->name();
    map.emplace(std::move(key), std::move(*made));
  }
  return map;
}

}  // namespace syntax
