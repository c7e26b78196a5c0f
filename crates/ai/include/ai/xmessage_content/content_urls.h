#pragma once

// The web addresses written in a message, which the conversation engine
// fetches and sends to the model with it.
//
//   compute_content_urls("see example.com/x. and https://bücher.de/a")
//     // ["example.com/x", "https://bücher.de/a"]
//
// What counts as an address:
// - "http://" or "https://" (any case) and what follows, when the scheme
//   does not continue a word ("xhttp://…" is none);
// - a bare domain: two or more labels of letters (any script), digits and
//   hyphens joined by dots, whose last label is a top-level domain of the
//   public suffix list ("example.com", "bücher.de"; "version 1.2" and
//   "file.txt" are none), with an optional port and, after "/", "?" or "#",
//   a path. It must not continue a word or another address: a domain right
//   after a letter, digit, ".", "_", "@", "/" or ":" is none, and so is one
//   right before "@", so e-mail addresses give nothing.
// - An address ends at white space, a control character or one of < > " `.
//   Then, one at a time from its end, a trailing . , : ; ! ? ' or * is
//   dropped, and so is a trailing ) ] or } that the address does not open
//   ("(see https://a.org/x_(y))." keeps "https://a.org/x_(y)").
//
// Each address is taken exactly as written, in the order of the text, as
// often as it occurs.

#include <string_view>
#include <vector>

#include "xstd/shared_string.h"

namespace ai::xmessage_content {

std::vector<xstd::SharedString> compute_content_urls(std::string_view text);

}  // namespace ai::xmessage_content
