/*
 * Builds the list of syntax themes from TOML sources carried in the program and hands out the
 * light and dark defaults. Sources are filtered by stem and parsed into one set of tables, each
 * table is resolved against that set, and the results are sorted by display name. The program's
 * list is built once, on first use, and the defaults are found in it by display name, so stems,
 * naming and defaults depend on one another.
 */
#include "syntax/syntax_theme.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include <fmt/core.h>

#include "embedded/theme_files.h"
#include "syntax/theme_table.h"
#include "xlog/fatal.h"
#include "xstd/no_destroy.h"
#include "xstd/utf8.h"

namespace syntax {
namespace {

using xsystem::xtheme::ThemeMode;

std::optional<color::Rgba> rgba_of(const std::optional<Color>& color) {
  if (!color) return std::nullopt;
  return to_rgba(*color);
}

// The files the program carries: "<stem>.toml".
std::vector<ThemeSource> carried_theme_sources() {
  std::vector<ThemeSource> sources;
  for (const xstd::EmbeddedFile& file : detail::theme_files()) {
    std::string_view stem = file.path();
    // Five characters are cut without a check, so each path must end in ".toml":
    // "github_dark.toml" leaves "github_dark".
    stem.remove_suffix(std::string_view(".toml").size());
    sources.push_back({stem, file.text()});
  }
  return sources;
}

enum class CharClass { Lower, Upper, Digit, Separator, Other };

CharClass char_class(char c) {
  if (c >= 'a' && c <= 'z') return CharClass::Lower;
  if (c >= 'A' && c <= 'Z') return CharClass::Upper;
  if (c >= '0' && c <= '9') return CharClass::Digit;
  if (c == '_' || c == '-' || c == ' ') return CharClass::Separator;
  return CharClass::Other;  // other ASCII punctuation, and every byte of a non-ASCII character
}

// Other counts as a letter so that the bytes of one non-ASCII character are never split between
// two words.
bool is_letter(CharClass c) { return c == CharClass::Lower || c == CharClass::Upper || c == CharClass::Other; }

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<color::Rgba> SyntaxTheme::text_color() const {
  const auto it = styles.find("ui.text");
  return it == styles.end() ? std::nullopt : rgba_of(it->second.fg);
}

std::optional<color::Rgba> SyntaxTheme::bg() const {
  const auto it = styles.find("ui.background");
  return it == styles.end() ? std::nullopt : rgba_of(it->second.bg);
}

bool is_offered_theme_stem(std::string_view stem) {
  static constexpr std::array<std::string_view, 6> kFamilies = {"monokai", "dracula", "github",
                                                                "solarized", "nord",    "catppuccin"};
  const bool in_family = std::ranges::any_of(kFamilies, [&](std::string_view word) { return stem.contains(word); });
  // One underscore at most, so "github_dark" passes and a stem such as "github_dark_x" doesn't.
  return in_family && std::ranges::count(stem, '_') <= 1;
}

std::string theme_display_name(std::string_view stem) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  const auto cut = [&](std::size_t end) {
    // Empty pieces are dropped, so leading or doubled separators add no word, and word.front()
    // below has a character to read.
    if (end > start) words.push_back(stem.substr(start, end - start));
    start = end;
  };
  for (std::size_t i = 0; i < stem.size(); ++i) {
    const CharClass here = char_class(stem[i]);
    if (here == CharClass::Separator) {
      cut(i);
      start = i + 1;
      continue;
    }
    // There is nothing to cut at a word's first character; at index 0 this also keeps stem[i - 1]
    // in range.
    if (i == start) continue;
    const CharClass before = char_class(stem[i - 1]);
    const bool next_is_lower = i + 1 < stem.size() && char_class(stem[i + 1]) == CharClass::Lower;
    // The last case ends a run of capitals before a capitalised word: "HTMLParser" is cut before
    // "P", giving "Html Parser". A run of digits stands alone, so "base16" gives "Base 16".
    const bool boundary = (before == CharClass::Lower && here == CharClass::Upper) ||
                          (is_letter(before) && here == CharClass::Digit) ||
                          (before == CharClass::Digit && is_letter(here)) ||
                          (before == CharClass::Upper && here == CharClass::Upper && next_is_lower);
    if (boundary) cut(i);
  }
  cut(stem.size());

  std::string name;
  for (const std::string_view word : words) {
    if (!name.empty()) name += ' ';
    name += ascii_upper(word.front());
    for (const char c : word.substr(1)) name += ascii_lower(c);
  }
  return name;
}

std::vector<SyntaxTheme> build_syntax_themes(std::span<const ThemeSource> sources) {
  ThemeTables candidates;
  for (const ThemeSource& source : sources) {
    if (!xstd::utf8::is_valid(source.stem) || !xstd::utf8::is_valid(source.text)) continue;
    if (!is_offered_theme_stem(source.stem)) continue;
    try {
      // For a repeated stem the later source wins, if it parses.
      candidates.insert_or_assign(std::string(source.stem), toml::parse(source.text));
    } catch (const toml::parse_error&) {
      // A file that is not TOML is passed over.
    }
  }

  std::vector<SyntaxTheme> themes;
  for (const auto& [stem, table] : candidates) {
    // Fresh for every theme, so what one resolution visited doesn't affect the next.
    VisitedThemes visited;
    auto resolved = compute_syntax_theme(stem, candidates, visited);
    if (!resolved) {
      // One theme that can't be resolved is reported and left out; the others still appear.
      fmt::print(stderr, "compute syntax theme error, name={}\n", stem);
      continue;
    }
    themes.push_back(SyntaxTheme{.name = xstd::SharedString(theme_display_name(stem)),
                                 .theme_mode = std::nullopt,
                                 .styles = compute_syntax_theme_styles(stem, *resolved)});
  }
  std::ranges::stable_sort(themes, {}, [](const SyntaxTheme& theme) { return std::string_view(theme.name); });
  return themes;
}

const std::vector<SyntaxTheme>& syntax_themes() {
  // Built by the first caller while any others wait, then only read; never
  // destroyed, as other threads may read it while the process exits.
  static const xstd::NoDestroy<std::vector<SyntaxTheme>> themes(build_syntax_themes(carried_theme_sources()));
  return *themes;
}

const SyntaxTheme& default_syntax_theme(std::span<const SyntaxTheme> themes, ThemeMode mode) {
  // These are theme_display_name's results for "github_light" and "github_dark", so a change to
  // the naming rules there must be matched here.
  const std::string_view name = mode == ThemeMode::Light ? "Github Light" : "Github Dark";
  const auto it = std::ranges::find(themes, name, &SyntaxTheme::name);
  if (it == themes.end()) {
    xlog::fatal(mode == ThemeMode::Light ? "syntax theme github light should be present"
                                         : "syntax theme github dark should be present");
  }
  return *it;
}

const SyntaxTheme& light_syntax_theme() {
  // The first call may also build the whole theme list, through syntax_themes.
  static const xstd::NoDestroy<SyntaxTheme> theme(default_syntax_theme(syntax_themes(), ThemeMode::Light));
  return *theme;
}

const SyntaxTheme& dark_syntax_theme() {
  static const xstd::NoDestroy<SyntaxTheme> theme(default_syntax_theme(syntax_themes(), ThemeMode::Dark));
  return *theme;
}

}  // namespace syntax
