#pragma once

// Entity and numeric character references: "&amp;" (the 2,125 names of
// HTML5), "&#35;" (one to seven decimal digits) and "&#x22;" (one to six
// hexadecimal digits). A code point of 0, a surrogate or one above U+10FFFF
// reads as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace xmarkdown::detail {

enum class Scan : unsigned char {
  Match,     // found
  NoMatch,   // the text here is not one, whatever follows
  NeedMore,  // the text ends where one could still be completed
};

struct ReferenceMatch {
  Scan scan = Scan::NoMatch;
  std::size_t length = 0;   // bytes of the reference, "&" to ";"
  std::string_view named;   // the characters of a named reference (static)
  char32_t code_point = 0;  // the character of a numeric one
};

ReferenceMatch match_character_reference(std::string_view text, std::size_t at);

// Appends the characters a match stands for.
void append_reference(std::string& out, const ReferenceMatch& match);

// The named references: how many, and one looked up by its name without "&" and ";".
std::size_t named_reference_count();
std::string_view named_reference(std::string_view name);

}  // namespace xmarkdown::detail
