/*
 * Rewrites the key of a binding into the character that a given layout has in its place. The
 * constructor picks at most one table by XKB layout name and copies it into key_equivalents_, and
 * map_key_equivalent() looks the key up there after single_character() has decoded it from UTF-8.
 * When no table fits, the caller asks for no mapping, or the key is not in the table, the
 * keystroke passes through unchanged.
 */
#include "keyboard_mapper.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "xstd/utf8.h"

namespace zuda_x11 {
namespace {

// (character in a binding, character on the layout)
using Pair = std::pair<char32_t, char32_t>;

// Characters without an entry stay as they are. A key is mapped once: "<" becomes ";" and is not
// carried on to "ü" by the entry for ";".
constexpr Pair kQwertz[] = {
    {U'"', U'`'},  {U'#', U'\u00a7'}, {U'&', U'/'}, {U'(', U')'}, {U')', U'='}, {U'*', U'('},
    {U'/', U'\u00df'}, {U':', U'\u00dc'}, {U';', U'\u00fc'}, {U'<', U';'}, {U'=', U'*'}, {U'>', U':'},
    {U'@', U'"'},  {U'[', U'\u00f6'}, {U'\'', U'\u00b4'}, {U'\\', U'#'}, {U']', U'\u00e4'}, {U'^', U'&'},
    {U'`', U'<'},  {U'{', U'\u00d6'}, {U'|', U'\''}, {U'}', U'\u00c4'}, {U'~', U'>'},
};

constexpr Pair kAzerty[] = {
    {U'!', U'1'}, {U'"', U'%'}, {U'#', U'3'}, {U'$', U'4'}, {U'%', U'5'}, {U'&', U'7'},
    {U'(', U'9'}, {U')', U'0'}, {U'*', U'8'}, {U'.', U';'}, {U'/', U':'}, {U'0', U'\u00e0'},
    {U'1', U'&'}, {U'2', U'\u00e9'}, {U'3', U'"'}, {U'4', U'\''}, {U'5', U'('}, {U'6', U'\u00a7'},
    {U'7', U'\u00e8'}, {U'8', U'!'}, {U'9', U'\u00e7'}, {U':', U'\u00b0'}, {U';', U')'}, {U'<', U'.'},
    {U'>', U'/'}, {U'@', U'2'}, {U'[', U'^'}, {U'\'', U'\u00f9'}, {U'\\', U'`'}, {U']', U'$'},
    {U'^', U'6'}, {U'`', U'<'}, {U'{', U'\u00a8'}, {U'|', U'\u00a3'}, {U'}', U'*'}, {U'~', U'>'},
};

constexpr Pair kBritish[] = {{U'#', U'\u00a3'}};

constexpr Pair kMaltese[] = {
    {U'#', U'\u00a3'}, {U'[', U'\u0121'}, {U']', U'\u0127'}, {U'`', U'\u017c'},
    {U'{', U'\u0120'}, {U'}', U'\u0126'}, {U'~', U'\u017b'},
};

constexpr Pair kBrazilianAbnt2[] = {
    {U'"', U'`'}, {U'/', U'\u00e7'}, {U'?', U'\u00c7'}, {U'\'', U'\u00b4'}, {U'\\', U'~'},
    {U'^', U'\u00a8'}, {U'`', U'\''}, {U'|', U'^'}, {U'~', U'"'},
};

constexpr Pair kAlbanian[] = {
    {U'"', U'\''}, {U':', U'\u00c7'}, {U';', U'\u00e7'}, {U'<', U';'}, {U'>', U':'}, {U'@', U'"'},
    {U'\'', U'@'}, {U'\\', U'\u00eb'}, {U'`', U'<'}, {U'|', U'\u00cb'}, {U'~', U'>'},
};

constexpr Pair kCanadianCsa[] = {
    {U'"', U'\u00c8'}, {U'/', U'\u00e9'}, {U'<', U'\''}, {U'>', U'"'}, {U'?', U'\u00c9'},
    {U'[', U'^'}, {U'\'', U'\u00e8'}, {U'\\', U'\u00e0'}, {U']', U'\u00e7'}, {U'`', U'\u00f9'},
    {U'{', U'\u00a8'}, {U'|', U'\u00c0'}, {U'}', U'\u00c7'}, {U'~', U'\u00d9'},
};

// One table may serve several layouts; the span only views the pairs, which live as long as the
// program.
struct LayoutTable {
  std::initializer_list<std::string_view> layouts;  // XKB layout names
  std::span<const Pair> pairs;
};

const std::array<LayoutTable, 7>& tables() {
  static const std::array<LayoutTable, 7> kTables{{
      {{"de", "at"}, kQwertz},
      {{"fr", "be"}, kAzerty},
      {{"gb", "ie"}, kBritish},
      {{"br"}, kBrazilianAbnt2},
      {{"al"}, kAlbanian},
      {{"mt"}, kMaltese},
      {{"ca"}, kCanadianCsa},
  }};
  return kTables;
}

// The one character `text` holds, if it holds exactly one.
std::optional<char32_t> single_character(std::string_view text) {
  // An empty key has no lead byte to read.
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2;
    value = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    value = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // The lead byte fixes the length. A name such as "enter" starts with a one-byte character but
  // has five bytes, so it is refused and stays unmapped.
  if (text.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return std::nullopt;
    // Each following byte adds six bits: for "ö", 0xc3 leaves 3, and 0xb6 adds 0x36, giving 0xf6.
    value = (value << 6) | (next & 0x3f);
  }
  return value;
}

}  // namespace

X11KeyboardMapper::X11KeyboardMapper(std::string_view layout_id) {
  for (const LayoutTable& table : tables()) {
    // The whole name must match; "us" is in no table, so key_equivalents_ stays unset and nothing
    // is mapped.
    if (std::ranges::find(table.layouts, layout_id) == table.layouts.end()) continue;
    key_equivalents_.emplace(table.pairs.begin(), table.pairs.end());
    return;
  }
}

zuda::keyboard::KeybindingKeystroke X11KeyboardMapper::map_key_equivalent(zuda::keyboard::Keystroke keystroke,
                                                                         bool use_key_equivalents) const {
  if (use_key_equivalents && key_equivalents_) {
    if (const std::optional<char32_t> key = single_character(keystroke.key)) {
      if (const auto found = key_equivalents_->find(*key); found != key_equivalents_->end()) {
        // Only the key changes; modifiers and text stay as they came.
        keystroke.key.clear();
        xstd::utf8::append(keystroke.key, found->second);
      }
    }
  }
  return zuda::keyboard::KeybindingKeystroke(std::move(keystroke));
}

}  // namespace zuda_x11
