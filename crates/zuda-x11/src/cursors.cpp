#include "cursors.h"

#include <xcb/xfixes.h>

#include <array>

#include "x_connection.h"
// The glyph numbers of the core cursor font: macros named XC_ only.
#include <X11/cursorfont.h>

namespace zuda_x11 {
namespace {

using zuda::style::CursorStyle;

struct ThemedCursor {
  std::string_view name;     // in the cursor theme
  unsigned int core_glyph;   // of the core cursor font
};

// By CursorStyle, in its order.
constexpr std::array<ThemedCursor, 22> kShapes{{
    {"default", XC_left_ptr},
    {"text", XC_xterm},
    {"crosshair", XC_crosshair},
    {"grabbing", XC_fleur},
    {"grab", XC_hand1},
    {"pointer", XC_hand2},
    {"w-resize", XC_left_side},
    {"e-resize", XC_right_side},
    {"ew-resize", XC_sb_h_double_arrow},
    {"n-resize", XC_top_side},
    {"s-resize", XC_bottom_side},
    {"ns-resize", XC_sb_v_double_arrow},
    {"nwse-resize", XC_bottom_right_corner},
    {"nesw-resize", XC_bottom_left_corner},
    {"ew-resize", XC_sb_h_double_arrow},  // a column: left-right
    {"ns-resize", XC_sb_v_double_arrow},  // a row: up-down
    {"vertical-text", XC_xterm},
    {"not-allowed", XC_X_cursor},
    {"alias", XC_left_ptr},
    {"copy", XC_left_ptr},
    {"context-menu", XC_left_ptr},
    {"", XC_left_ptr},  // hidden
}};

const ThemedCursor& shape_of(CursorStyle style) { return kShapes.at(static_cast<std::size_t>(style)); }

// Through Xlib, defined last: its macros (None among them) must not meet
// CursorStyle.
xcb_cursor_t load_cursor(_XDisplay* display, const std::string& name, unsigned int core_glyph);
void free_cursor(_XDisplay* display, xcb_cursor_t cursor);

}  // namespace

std::string_view cursor_name(CursorStyle style) { return shape_of(style).name; }

Cursors::Cursors(XConnection& connection) : connection_(connection) {
  // XFixes answers nothing before a client has told it its version.
  xcb_connection_t* xcb = connection_.xcb();
  xcb_discard_reply(xcb, xcb_xfixes_query_version(xcb, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION).sequence);
}

Cursors::~Cursors() {
  if (connection_.lost()) return;
  for (const auto& [name, cursor] : loaded_) free_cursor(connection_.display(), cursor);
}

xcb_cursor_t Cursors::cursor_for(CursorStyle style) {
  const ThemedCursor& shape = shape_of(style);
  if (const auto found = loaded_.find(shape.name); found != loaded_.end()) return found->second;
  const xcb_cursor_t cursor = load_cursor(connection_.display(), std::string(shape.name), shape.core_glyph);
  loaded_.emplace(shape.name, cursor);
  return cursor;
}

void Cursors::show(CursorStyle style, std::span<const xcb_window_t> windows) {
  xcb_connection_t* xcb = connection_.xcb();
  if (style == CursorStyle::None) {
    if (hidden_) return;
    xcb_xfixes_hide_cursor(xcb, connection_.root());
    hidden_ = true;
    connection_.flush();
    return;
  }
  const xcb_cursor_t cursor = cursor_for(style);
  if (cursor == current_) return;
  current_ = cursor;
  for (const xcb_window_t window : windows) attach(window);
  connection_.flush();
}

void Cursors::attach(xcb_window_t window) {
  if (current_ == 0) return;
  const std::uint32_t cursor = current_;
  xcb_change_window_attributes(connection_.xcb(), window, XCB_CW_CURSOR, &cursor);
}

void Cursors::pointer_moved() {
  if (!std::exchange(hidden_, false)) return;
  xcb_xfixes_show_cursor(connection_.xcb(), connection_.root());
  connection_.flush();
}

}  // namespace zuda_x11

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

// The theme's cursor of that name, else the core font's glyph.
xcb_cursor_t load_cursor(_XDisplay* display, const std::string& name, unsigned int core_glyph) {
  const Cursor themed = XcursorLibraryLoadCursor(display, name.c_str());
  return static_cast<xcb_cursor_t>(themed != None ? themed : XCreateFontCursor(display, core_glyph));
}

void free_cursor(_XDisplay* display, xcb_cursor_t cursor) { XFreeCursor(display, cursor); }

}  // namespace
}  // namespace zuda_x11
