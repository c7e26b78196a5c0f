#pragma once

// InputHandler: how the platform's input method reaches the text element
// that holds focus. The element registers its handler while it paints; the
// window gives the last one registered in a frame to the platform window,
// which calls it for marked text (compositions), text replacement and
// character positions. Ranges count UTF-16 code units, as input methods do.
//
// PlatformInputHandler is what the platform holds: the handler and the way
// back into its window (a WindowEntry, which the window makes from its weak
// handle), so a call arriving after the window closed is reported instead of
// reaching a dead window.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/range.h"
#include "xstd/unique_function.h"

namespace zuda::app {
class App;
}

namespace zuda::window {
class Window;
}

namespace zuda::input {

// A selection in UTF-16 code units; reversed when the caret is at its start.
struct Utf16Selection {
  xstd::Range range;
  bool reversed = false;

  friend bool operator==(const Utf16Selection&, const Utf16Selection&) = default;
};

// The operations, in the order the platform bridge lists them.
class InputHandler {
 public:
  virtual ~InputHandler() = default;

  virtual std::optional<Utf16Selection> selected_text_range(bool ignore_disabled_input, window::Window& window,
                                                            app::App& app) = 0;
  virtual std::optional<xstd::Range> marked_text_range(window::Window& window, app::App& app) = 0;
  // The text of `range`; `adjusted_range` receives the range actually answered.
  virtual std::optional<std::string> text_for_range(xstd::Range range, std::optional<xstd::Range>& adjusted_range,
                                                    window::Window& window, app::App& app) = 0;
  virtual void replace_text_in_range(std::optional<xstd::Range> replacement_range, std::string_view text,
                                     window::Window& window, app::App& app) = 0;
  virtual void replace_and_mark_text_in_range(std::optional<xstd::Range> range, std::string_view new_text,
                                              std::optional<xstd::Range> new_selected_range, window::Window& window,
                                              app::App& app) = 0;
  virtual void unmark_text(window::Window& window, app::App& app) = 0;
  // Window coordinates, origin top left.
  virtual std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range range,
                                                                           window::Window& window,
                                                                           app::App& app) = 0;
  virtual std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels> point,
                                                               window::Window& window, app::App& app) = 0;
  // Whether holding a key offers accented variants instead of repeating it.
  virtual bool apple_press_and_hold_enabled() { return true; }
};

// The way back into the window that registered a handler: runs `body(Window&,
// App&)` inside an update of that window and answers whether it ran (false
// once the window or the application is gone). Window::handle_input makes it
// from the window's weak handle (WeakWindow::input_entry).
using WindowEntry = xstd::UniqueFunction<bool(const std::function<void(window::Window&, app::App&)>& body)>;

// The input method's entry: each operation enters the window through its
// WindowEntry and calls the handler there. A window released meanwhile, or an
// application gone, answers nothing (and a replacement changes nothing).
// Called by the platform outside any update.
struct PlatformInputHandler {
  WindowEntry window;
  std::unique_ptr<InputHandler> handler;
  // How far the output of the element that registered it has moved since it
  // painted, by replays that moved it: the bounds it answers move by as
  // much, the points it is asked about move back.
  geometry::Point<geometry::Pixels> moved_by{};

  std::optional<Utf16Selection> selected_text_range(bool ignore_disabled_input);
  std::optional<xstd::Range> marked_text_range();
  std::optional<std::string> text_for_range(xstd::Range range, std::optional<xstd::Range>& adjusted_range);
  void replace_text_in_range(std::optional<xstd::Range> replacement_range, std::string_view text);
  void replace_and_mark_text_in_range(std::optional<xstd::Range> range, std::string_view new_text,
                                      std::optional<xstd::Range> new_selected_range);
  void unmark_text();
  std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range range);
  std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels> point);
  bool apple_press_and_hold_enabled() { return handler->apple_press_and_hold_enabled(); }
};

}  // namespace zuda::input
