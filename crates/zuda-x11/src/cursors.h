#pragma once

// Cursors: the pointer's shape over our windows.
//
// Each CursorStyle has a name of the cursor theme (Xcursor: "default",
// "text", "ew-resize"…) and a glyph of the core cursor font it falls back to
// when the theme has no such cursor. A cursor is loaded the first time its
// name is asked for and kept until the connection goes; styles that share a
// name (the column and the left-right resize) share the cursor.
//
// show() defines the cursor on every window given, and only when it differs
// from the one shown, so asking for the same shape again sends nothing. A
// window opened later gets the current one (attach). The hidden shape
// (CursorStyle::None) hides the pointer with XFixes, leaving the current
// cursor as it was; the pointer comes back at the next motion, which the
// event path reports with pointer_moved(). Asking for the shape that was
// current before hiding then sends nothing either: it stays hidden until the
// pointer moves.
//
// The server hides the pointer for the whole screen while a client asks it
// to, so the hiding is tied to the root window: one hide, one show.
//
// Threads: the main thread only, on the connection it was made with, which
// must outlive it.

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <span>
#include <string_view>

#include "zuda/style/cursor_style.h"

namespace zuda_x11 {

class XConnection;

// The theme's name of a style's cursor; empty for the hidden shape.
std::string_view cursor_name(zuda::style::CursorStyle style);

class Cursors {
 public:
  explicit Cursors(XConnection& connection);
  ~Cursors();
  Cursors(const Cursors&) = delete;
  Cursors& operator=(const Cursors&) = delete;

  // Shows `style` over `windows` (the hidden shape: hides the pointer).
  void show(zuda::style::CursorStyle style, std::span<const xcb_window_t> windows);
  // A new window shows the current cursor.
  void attach(xcb_window_t window);
  // The pointer moved: it shows again if it was hidden.
  void pointer_moved();

 private:
  xcb_cursor_t cursor_for(zuda::style::CursorStyle style);

  XConnection& connection_;
  std::map<std::string_view, xcb_cursor_t> loaded_;  // by theme name
  xcb_cursor_t current_ = 0;                          // none: the window's parent's
  bool hidden_ = false;
};

}  // namespace zuda_x11
