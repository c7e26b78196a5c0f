/*
 * Resolves a theme's inheritance into one table, then turns that table's entries into styles.
 * compute_syntax_theme follows `inherits` up to a theme without it and, on the way back, lays each
 * child over its resolved parent. The merge helpers call one another down the nested tables and
 * arrays, and a depth that counts down decides where merging ends and plain replacement begins.
 * compute_syntax_theme_styles reads the palette first, as the other entries are parsed against it.
 */
#include "syntax/theme_table.h"

#include <algorithm>
#include <utility>

#include "syntax/palette.h"
#include "xlog/xlog.h"

namespace syntax {
namespace {

constexpr std::string_view kStylesLogTarget = "syntax::syntax_theme::compute_syntax_theme_styles";

void merge_entry(toml::table& left, std::string_view key, const toml::node& right, unsigned depth);

// Both are merged at depth > 0.
void merge_tables(toml::table& left, const toml::table& right, unsigned depth) {
  // Needs depth > 0: the type is unsigned, so 0 - 1 would wrap round to a huge depth.
  for (const auto& [key, value] : right) merge_entry(left, key.str(), value, depth - 1);
}

std::optional<std::string_view> name_of(const toml::node& element) {
  const toml::table* table = element.as_table();
  if (table == nullptr) return std::nullopt;
  return (*table)["name"].value<std::string_view>();
}

void merge_arrays(toml::array& left, const toml::array& right, unsigned depth) {
  for (const toml::node& element : right) {
    const auto name = name_of(element);
    // Two empty optionals compare equal, so without the test of `name` an unnamed element would
    // match an unnamed one in `left`, and as_table() could then return null.
    const auto same_name = std::ranges::find_if(left, [&](const toml::node& candidate) {
      return name && name_of(candidate) == name;
    });
    if (same_name == left.end()) {
      left.push_back(element);
      continue;
    }
    // Both are tables, as only tables have names.
    toml::table merged = std::move(*same_name->as_table());
    // A matched element moves to the end: left [a, b] under right [a] becomes [b, a]. Its contents
    // are moved out first, as erasing destroys the node.
    left.erase(same_name);
    if (depth - 1 == 0) {
      merged = *element.as_table();
    } else {
      merge_tables(merged, *element.as_table(), depth - 1);
    }
    left.push_back(std::move(merged));
  }
}

// Lays `right` over the entry `key` of `left` at `depth`.
void merge_entry(toml::table& left, std::string_view key, const toml::node& right, unsigned depth) {
  toml::node* current = left.get(key);
  if (current == nullptr) {
    left.insert(key, right);
  } else if (depth > 0 && current->is_table() && right.is_table()) {
    merge_tables(*current->as_table(), *right.as_table(), depth);
  } else if (depth > 0 && current->is_array() && right.is_array()) {
    merge_arrays(*current->as_array(), *right.as_array(), depth);
  } else {
    left.insert_or_assign(key, right);
  }
}

}  // namespace

// With left {a={x=1}} and right {a={y=2}}, depth 1 gives {a={y=2}}, as `a` is reached at depth 0
// and replaced, while depth 2 gives {a={x=1, y=2}}.
toml::table merge_toml_values(toml::table left, const toml::table& right, unsigned depth) {
  if (depth == 0) return right;
  merge_tables(left, right, depth);
  return left;
}

xstd::Result<toml::table> compute_syntax_theme(std::string_view stem, const ThemeTables& candidates,
                                               VisitedThemes& visited) {
  if (visited.contains(stem)) return xstd::fail("syntax theme, cycle inherits, name={}", stem);
  const auto candidate = candidates.find(stem);
  if (candidate == candidates.end()) return xstd::fail("syntax theme, not found, name={}", stem);
  // Marked before the recursion: if a inherits b and b inherits a, the third call finds a and
  // fails instead of recursing forever. Marks stay after the return, so each theme resolved needs
  // a fresh set.
  visited.emplace(stem);

  const toml::table& child = candidate->second;
  const toml::node* inherits = child.get("inherits");
  if (inherits == nullptr) return child;
  const auto parent_stem = inherits->value<std::string_view>();
  if (!parent_stem) return xstd::fail("Expected 'inherits' to be a string: {}", toml_text(*inherits));
  toml::table parent = XTRY(compute_syntax_theme(*parent_stem, candidates, visited));

  // The palettes merge colour by colour (one level deeper than the styles);
  // the theme always ends up with one.
  toml::table palette;
  if (const toml::node* parent_palette = parent.get("palette")) palette.insert("palette", *parent_palette);
  if (const toml::node* child_palette = child.get("palette")) merge_entry(palette, "palette", *child_palette, 2);
  if (palette.empty()) palette.insert("palette", toml::table{});

  // Depth 1 replaces whole entries, so a child style with only `fg` drops the parent's `bg`. A
  // child's palette replaces the parent's here too, which is why the combined palette is laid on
  // top last.
  toml::table resolved = merge_toml_values(std::move(parent), child, 1);
  return merge_toml_values(std::move(resolved), palette, 1);
}

std::map<std::string, Style, std::less<>> compute_syntax_theme_styles(std::string_view stem,
                                                                     const toml::table& theme) {
  Palette palette;
  if (const toml::node* entries = theme.get("palette")) {
    // A palette that cannot be read leaves its names to fail as colours.
    if (auto read = Palette::from_toml(*entries)) palette = std::move(*read);
  }

  std::map<std::string, Style, std::less<>> styles;
  for (const auto& [key, value] : theme) {
    // An `inherits` key survives the merge, as it comes in with the child's entries.
    if (key.str() == "inherits" || key.str() == "palette") continue;
    Style style;
    if (auto read = palette.parse_style(style, value); !read) {
      XLOG_WARN_T(kStylesLogTarget, "style should be valid, name={}, key={}, error={}", stem, key.str(),
                  read.error().message());
    }
    // A style that failed to parse is still stored, as parse_style left it, so its key stays in
    // the map.
    styles.emplace(key.str(), std::move(style));
  }
  return styles;
}

}  // namespace syntax
