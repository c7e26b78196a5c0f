#pragma once

// Character classes and defaults of the text inputs.

#include "color/hsla.h"
#include "xstd/xtext/word_char.h"

namespace xsystem::xtext {

// Word characters are the foundation's, shared with line wrapping.
using xstd::xtext::is_word_char;

// The default caret colour, 2196F3.
color::Hsla text_cursor_color();

}  // namespace xsystem::xtext
