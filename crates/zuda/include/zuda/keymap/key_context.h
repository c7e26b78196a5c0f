#pragma once

// A key context is what an element declares to get bindings of its own: names
// such as "TextInput", and key = value entries such as "os=linux". The
// contexts from the window's root down to the focused element form the
// context stack that binding predicates are evaluated against.
//
// Keys are unique within a context: add, set and extend never add a second
// entry with a key already present, and never change an existing value.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.h"
#include "xstd/shared_string.h"

namespace zuda::keymap {

struct ContextEntry {
  xstd::SharedString key;
  std::optional<xstd::SharedString> value;

  // Entries compare by key; values matter only to the == and != predicates.
  friend bool operator==(const ContextEntry& a, const ContextEntry& b) { return a.key == b.key; }
};

class KeyContext {
 public:
  KeyContext() = default;

  // Parses "Editor mode=full": white-space separated names and key = value
  // pairs made of letters, digits, "-" and "_". Fails on any other character.
  static xstd::Result<KeyContext> parse(std::string_view text);

  void add(xstd::SharedString key);
  void set(xstd::SharedString key, xstd::SharedString value);
  // Appends the other context's entries whose keys are not present yet.
  void extend(const KeyContext& other);

  bool contains(std::string_view key) const;
  const ContextEntry* entry(std::string_view key) const;
  std::span<const ContextEntry> entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  friend bool operator==(const KeyContext&, const KeyContext&) = default;

 private:
  std::vector<ContextEntry> entries_;
};

}  // namespace zuda::keymap
