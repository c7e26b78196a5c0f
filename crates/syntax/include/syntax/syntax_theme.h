#pragma once

// Syntax themes: which colours code gets.
//
// The program carries its themes as TOML files (crates/syntax/themes/, one
// file per theme, named by its stem: "github_light.toml"). On first use every
// file is read, the themes of six families are kept (the stems holding
// "monokai", "dracula", "github", "solarized", "nord" or "catppuccin" and at
// most one "_"), each theme's inheritance from a parent ("inherits" names the
// parent's stem) is resolved (syntax/theme_table.h), and each becomes a
// SyntaxTheme: a display name made from the stem ("nord-night" is "Nord
// Night") and its styles by key (syntax/palette.h reads them).
//
// `syntax_themes()` is that list, sorted by name, built once per process and
// shared read-only by every thread afterwards; `light_syntax_theme()` and
// `dark_syntax_theme()` are the themes used when the user chose none ("Github
// Light" and "Github Dark"). A SyntaxTheme is a value: whoever holds the
// current theme (the highlighter, the settings) keeps a copy.
//
// A theme left out is never an error the user sees: a file that is not UTF-8
// or not TOML is passed over silently; a theme whose inheritance fails (a
// parent not among the kept themes, a cycle, an "inherits" that is not a
// text) is passed over with the line "compute syntax theme error, name=" and
// its stem on standard error; a style that cannot be read is kept in part,
// with a warning.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/rgba.h"
#include "syntax/style.h"
#include "xstd/shared_string.h"
#include "xsystem/xtheme/theme_mode.h"

namespace syntax {

struct SyntaxTheme {
  xstd::SharedString name;  // display name, e.g. "Github Light"
  std::optional<xsystem::xtheme::ThemeMode> theme_mode;  // unset for every theme we ship
  // Every key of the resolved theme table except "inherits" and "palette".
  std::map<std::string, Style, std::less<>> styles;

  // The code's text colour: the fg of "ui.text" (a plain colour there is its
  // fg); none without one.
  std::optional<color::Rgba> text_color() const;
  // The code's background: the bg of "ui.background" (only a table sets bg);
  // none without one.
  std::optional<color::Rgba> bg() const;

  friend bool operator==(const SyntaxTheme&, const SyntaxTheme&) = default;
};

// One theme file: its stem and its text.
struct ThemeSource {
  std::string_view stem;
  std::string_view text;
};

// Every theme the program offers, sorted by name (bytewise, stable).
const std::vector<SyntaxTheme>& syntax_themes();
// The defaults, copies of the themes named "Github Light" and "Github Dark"
// in `syntax_themes()`, made on first use.
const SyntaxTheme& light_syntax_theme();
const SyntaxTheme& dark_syntax_theme();

// The themes that `sources` make, as `syntax_themes()` makes them from the
// files the program carries.
std::vector<SyntaxTheme> build_syntax_themes(std::span<const ThemeSource> sources);

// The default for `mode` among `themes`: the first named "Github Light" (or
// "Github Dark"). Stops the program when there is none: "syntax theme github
// light should be present" (or dark).
const SyntaxTheme& default_syntax_theme(std::span<const SyntaxTheme> themes, xsystem::xtheme::ThemeMode mode);

// Whether the stem's theme is offered: it holds a family word and at most
// one "_" (hyphens do not count).
bool is_offered_theme_stem(std::string_view stem);

// A stem's display name: words split at "_", "-" and spaces, between a
// lower-case letter and a capital, between a letter and a digit (either way),
// and before the last capital of a run of capitals followed by a lower-case
// letter; each word capitalised ("Word"), joined by single spaces.
// "github_light" is "Github Light", "HTMLTheme2" is "Html Theme 2".
std::string theme_display_name(std::string_view stem);

}  // namespace syntax
