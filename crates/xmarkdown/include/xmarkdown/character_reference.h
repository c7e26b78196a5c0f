#pragma once

// The characters of one entity or numeric character reference ("&amp;",
// "&#35;", "&#x22;"), as the parser reads them in text.

#include <optional>
#include <string>
#include <string_view>

namespace xmarkdown {

// The characters `text` stands for when it is one whole reference, from its
// "&" to its ";"; none for anything else.
std::optional<std::string> decoded_character_reference(std::string_view text);

}  // namespace xmarkdown
