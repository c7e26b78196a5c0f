/*
 * Holds the names and key-value pairs that describe one level of the interface, and parses them
 * from text. parse feeds add and set, and both keep an existing entry, so keys stay unique and the
 * first one written wins. Lookups scan the entries in order.
 */
#include "zuda/keymap/key_context.h"

#include <algorithm>

#include "detail/text.h"

namespace zuda::keymap {

xstd::Result<KeyContext> KeyContext::parse(std::string_view text) {
  KeyContext context;
  std::string_view rest = detail::skip_white_space(text);
  while (!rest.empty()) {
    const std::string_view key = detail::take_while(rest, detail::is_identifier_char);
    rest = detail::skip_white_space(rest);
    // In "Editor mode = full", Editor is followed by no "=" and becomes a bare name, while mode
    // takes the value full.
    if (rest.starts_with('=')) {
      rest = detail::skip_white_space(rest.substr(1));
      const std::string_view value = detail::take_while(rest, detail::is_identifier_char);
      rest = detail::skip_white_space(rest);
      context.set(xstd::SharedString(key), xstd::SharedString(value));
    } else if (key.empty()) {
      // Nothing of the grammar starts here; stop rather than spin in place.
      return xstd::fail("invalid key context {}: unexpected character {}", xstd::debug_quoted(text),
                        detail::debug_char(detail::first_char(rest)));
    } else {
      context.add(xstd::SharedString(key));
    }
  }
  return context;
}

void KeyContext::add(xstd::SharedString key) {
  if (!contains(key)) entries_.push_back(ContextEntry{std::move(key), std::nullopt});
}

// Does not overwrite: "a=1 a=2" leaves a at 1.
void KeyContext::set(xstd::SharedString key, xstd::SharedString value) {
  if (!contains(key)) entries_.push_back(ContextEntry{std::move(key), std::move(value)});
}

// Entries already here win over those of other.
void KeyContext::extend(const KeyContext& other) {
  for (const ContextEntry& entry : other.entries_)
    if (!contains(entry.key)) entries_.push_back(entry);
}

bool KeyContext::contains(std::string_view key) const { return entry(key) != nullptr; }

// The pointer leads into entries_, so adding entries may invalidate it.
const ContextEntry* KeyContext::entry(std::string_view key) const {
  const auto found = std::ranges::find(entries_, key, &ContextEntry::key);
  return found == entries_.end() ? nullptr : &*found;
}

}  // namespace zuda::keymap
