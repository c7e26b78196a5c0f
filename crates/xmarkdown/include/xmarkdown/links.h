#pragma once

// find_links: bare URLs and e-mail addresses in plain text, as byte ranges,
// so text that names a link can show it as one.
//
// A URL is a scheme (a letter, then letters, digits, "+", "-" or "."; two to
// 32 characters, after no letter or digit), "://", then one or more
// characters up to white space, a control character or one of `<>"`.
// Non-ASCII characters belong to it ("https://bücher.de/ä"). "mailto:" needs
// no "//".
// An e-mail address is a local part of letters, digits and `.!#$%&'*+/=?^_`
// `{|}~-`, "@", and a domain of at least two labels joined by dots, each
// label letters, digits and hyphens, neither starting nor ending with a
// hyphen ("a@b.com", not "a@b").
//
// Then the end of a URL is trimmed: trailing ".", ",", ":", ";", "!", "?",
// quotes and "*" or "_" stay outside ("see https://a.b/x." ends before the
// full stop), and so does a closing ")", "]" or "}" that has no opening
// partner inside the URL ("(https://a.b/(c))" keeps "(c)" and leaves the last
// ")"). A URL with nothing after its "://" (once trimmed) is no link. Links
// do not overlap; they come in text order.

#include <cstdint>
#include <string_view>
#include <vector>

#include "xstd/range.h"

namespace xmarkdown {

enum class FoundLinkKind : std::uint8_t { Url, Email };

struct FoundLink {
  xstd::Range range;
  FoundLinkKind kind;

  friend bool operator==(const FoundLink&, const FoundLink&) = default;
};

std::vector<FoundLink> find_links(std::string_view text);

}  // namespace xmarkdown
