#pragma once

// Percent encoding of URL query values.
//
// Encoding keeps the unreserved characters (ASCII letters, digits, "-", ".",
// "_", "~") and writes every other byte as "%" and two upper-case hexadecimal
// digits, so a space becomes "%20" and "é" becomes "%C3%A9".
//
// Decoding turns "%" and two hexadecimal digits of either case into that byte
// and leaves everything else as it is: a "%" without two digits after it stays,
// and "+" stays "+". The result is bytes; check it with xstd::utf8 when it
// must be text.

#include <string>
#include <string_view>

namespace xstd::percent_encoding {

std::string encode(std::string_view bytes);
std::string decode(std::string_view text);

}  // namespace xstd::percent_encoding
