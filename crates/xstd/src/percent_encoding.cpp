/*
 * Percent-encodes and decodes text byte by byte, so a character of several UTF-8 bytes becomes
 * several escapes: é turns into %C3%A9.
 */
#include "xstd/percent_encoding.h"

#include "xstd/uri_chars.h"

namespace xstd::percent_encoding {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string encode(std::string_view bytes) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (uri_chars::is_unreserved(c)) {
      out += c;
    } else {
      // A negative char would shift to a negative index into the digits.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
  return out;
}

std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // An escape that is cut short or not hex is kept as it stands: "%4" and "%zz" come back
    // unchanged.
    if (text[at] == '%' && at + 2 < text.size()) {
      const int high = hex_value(text[at + 1]);
      const int low = hex_value(text[at + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Passes the two digits; the loop's own step passes the percent sign.
        at += 2;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

}  // namespace xstd::percent_encoding
