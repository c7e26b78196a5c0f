/*
 * Builds a shared string from an owned one, and prints strings either as they are or quoted with
 * escapes. The formatter's debug flag chooses between the two.
 */
#include "xstd/shared_string.h"

#include <fmt/format.h>

#include "utf8_walk.h"

namespace xstd {

// The block is built from `text` while it is still intact; the body may empty it only after that.
SharedString::SharedString(std::string&& text) : text_(TextBlock(text)) {
  // The owned string is consumed: its buffer goes now, not when the caller's
  // moved-from value happens to die.
  std::string consumed = std::move(text);
}

std::string debug_quoted(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back(quote);
  detail::walk_utf8(text, [&](std::size_t offset, detail::Utf8Char character) {
    // A byte that is not valid UTF-8 is shown by its raw value, such as \xff, so no input is
    // dropped.
    if (!character.valid) {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(text[offset]));
      return true;
    }
    // Only the quote in use is escaped: between double quotes an apostrophe passes unchanged.
    if (character.code_point == static_cast<unsigned char>(quote)) {
      out.push_back('\\');
      out.push_back(quote);
      return true;
    }
    switch (character.code_point) {
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (character.code_point < 0x20 || (character.code_point >= 0x7F && character.code_point < 0xA0)) {
          fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(character.code_point));
        } else {
          out.append(text.substr(offset, character.length));
        }
    }
    return true;
  });
  out.push_back(quote);
  return out;
}

}  // namespace xstd

fmt::format_context::iterator fmt::formatter<xstd::SharedString>::format(const xstd::SharedString& text,
                                                                          fmt::format_context& ctx) const {
  if (debug) return fmt::format_to(ctx.out(), "{}", xstd::debug_quoted(text.view()));
  return std::copy(text.data(), text.data() + text.size(), ctx.out());
}
