#pragma once

// TitleBar: the top strip of an application window, drawn by the window
// itself. It holds the caller's content in a drag region (window-control
// area Drag) and keeps clear of whatever the platform puts there:
//
//   title_bar().child(sidebar_button(animator)).child(title).shadow_xs()
//
// What the strip adds depends on the window's platform style:
//
//   SystemButtons       the system's buttons sit over the strip's left end,
//                       so the content starts 71 px in (0.5 rem in full
//                       screen); the strip's own handlers zoom the window on
//                       a double click and move it while it is dragged
//   OwnControls         0.5 rem in; minimise, maximise (restore) and close
//                       at the right end
//   OwnControlsAndMenu  the same, plus a TitleBarElement laid over the whole
//                       strip: the platform moves the window from the drag
//                       region and zooms it on a double press there, so the
//                       strip installs no handlers of its own
//
// A drag keeps where the pointer and the window were on the screen when it
// began; each move puts the window at that origin plus the pointer's
// distance since, wherever in the strip the press was.

#include <memory>
#include <string_view>
#include <utility>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace title_bar {

// The room a windowed SystemButtons strip leaves for the system's buttons.
inline constexpr geometry::Pixels kSystemButtonsInset{71.0f};
inline constexpr geometry::Pixels kTitleBarHeight{34.0f};

class TitleBar : public zuda::element::Parental<TitleBar>, public zuda::style::Styled<TitleBar> {
 public:
  static constexpr std::string_view type_name = "title_bar::title_bar::TitleBar";

  // Merged over the strip's own style.
  zuda::style::StyleRefinement& style() { return style_; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(children_, std::forward<Children>(children));
  }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app) &&;

 private:
  zuda::element::ChildList children_;
  zuda::style::StyleRefinement style_;
};

// A strip with no content and no style of its own.
inline TitleBar title_bar() { return TitleBar(); }

// `bar` with its left padding set for the window's platform style.
zuda::components::Div refine_pl(zuda::components::Div bar, const zuda::window::Window& window);

// `bar` with the window buttons the platform style needs appended.
zuda::components::Div render_window_controls(zuda::components::Div bar, const zuda::window::Window& window);

// What a drag of a SystemButtons strip carries: the pointer's screen
// position and the window's origin when it began (zero until then), shared
// with every move of the drag.
struct TitleBarDrag {
  struct Start {
    geometry::Point<geometry::Pixels> mouse_position{};
    geometry::Point<geometry::Pixels> window_origin{};
  };
  std::shared_ptr<Start> start = std::make_shared<Start>();
};

}  // namespace title_bar
