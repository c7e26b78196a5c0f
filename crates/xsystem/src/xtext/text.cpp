/*
 * Supplies the fixed blue that a new TextCursor starts out with.
 */
#include "xsystem/xtext/text.h"

#include "color/rgba.h"

namespace xsystem::xtext {

color::Hsla text_cursor_color() { return color::Hsla::from(color::rgb_hex(0x2196F3)); }

}  // namespace xsystem::xtext
