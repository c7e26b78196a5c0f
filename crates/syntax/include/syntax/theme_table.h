#pragma once

// The TOML side of a syntax theme (syntax/syntax_theme.h): resolving a
// theme's inheritance into one table, and reading that table's styles.
//
// A theme that names a parent ("inherits" = "catppuccin_mocha") is its
// parent, resolved first, with the child's keys laid over it: a style key the
// child sets replaces the parent's whole entry for that key (a child that
// sets only "fg" for "keyword" drops the parent's "bg" there), while the two
// palettes merge colour by colour. Chains of any length resolve bottom-up.
// Only the candidate themes take part: a parent outside them is not found.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "syntax/style.h"
#include "xstd/error.h"

namespace syntax {

// The candidate themes' parsed tables, by stem.
using ThemeTables = std::map<std::string, toml::table, std::less<>>;
// The stems met on one chain of parents.
using VisitedThemes = std::set<std::string, std::less<>>;

// The theme `stem` with its parents laid under it. Errors: "syntax theme,
// cycle inherits, name=" (a stem met twice on the chain), "syntax theme, not
// found, name=" (a stem without a table), "Expected 'inherits' to be a
// string: " and the value as TOML. A parent's error is returned unchanged.
xstd::Result<toml::table> compute_syntax_theme(std::string_view stem, const ThemeTables& candidates,
                                               VisitedThemes& visited);

// `right` laid over `left`, `depth` levels deep:
//   - two tables: at depth 0 the right one; else every key of the right
//     table (ascending), merged with the left value of that key at depth - 1
//     or added when the left table lacks it;
//   - two arrays: at depth 0 the right one; else each right element in turn
//     is appended to the left list, merged (at depth - 1) with the first left
//     element of the same text "name" if there is one, which leaves its place;
//   - anything else: the right value.
toml::table merge_toml_values(toml::table left, const toml::table& right, unsigned depth);

// The styles of a resolved theme, by key: every key but "inherits" and
// "palette", read with the theme's palette (the default palette when it has
// none or it cannot be read). A style that cannot be read is kept as far as
// it was read, with the warning "style should be valid, name=<stem>,
// key=<key>, error=<message>".
std::map<std::string, Style, std::less<>> compute_syntax_theme_styles(std::string_view stem,
                                                                     const toml::table& theme);

}  // namespace syntax
