#pragma once

// Writes text as ordinary C++ string literals for the generated sources:
// printable ASCII stays, every other byte becomes a three-digit octal escape
// (octal escapes end after three digits, so no following character can run
// into one), and long texts are cut into adjacent literals.

#include <cstddef>
#include <ostream>
#include <string_view>

namespace xmarkdown_tools {

inline void write_cpp_literal(std::ostream& out, std::string_view text) {
  constexpr std::size_t kPieceBytes = 200;
  out << '"';
  std::size_t piece = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      out << '\\' << c;
    } else if (byte == '?') {
      out << "\\?";  // no trigraphs
    } else if (byte >= 0x20 && byte < 0x7f) {
      out << c;
    } else {
      out << '\\' << static_cast<char>('0' + (byte >> 6)) << static_cast<char>('0' + ((byte >> 3) & 7))
          << static_cast<char>('0' + (byte & 7));
    }
    if (++piece == kPieceBytes) {
      out << "\"\n    \"";
      piece = 0;
    }
  }
  out << '"';
}

}  // namespace xmarkdown_tools
