// A string child as a measured leaf of the layout, and its painting
// (request_text_layout and paint_text of zuda/element/window_seam.h).

#include <algorithm>
#include <array>

#include "xlog/xlog.h"
#include "zuda/element/window_seam.h"
#include "zuda/line/line_box.h"
#include "zuda/window/window.h"

namespace zuda::window {

// Shared by the measure callback, which fills the lines, and paint_text, which reads them. The
// style is fixed at the request, so measuring and painting agree on it.
struct TextLayout {
  style::TextStyle style;
  // The lines of the last measure; none before the layout asked.
  text_system::TextShaper::LineBoxes lines;
};

namespace {

using geometry::Pixels;

// The widest line and the lines' total height.
geometry::Size<Pixels> size_of(const text_system::TextShaper::LineBoxes& lines) {
  // Lines stack downwards: two lines of 50 by 20 and 30 by 20 measure 50 by 40.
  geometry::Size<Pixels> size{};
  for (const line::LineBox& line : lines) {
    size.width = std::max(size.width, line.size().width);
    size.height = size.height + line.size().height;
  }
  return size;
}

}  // namespace

TextLayoutRequest request_text_layout(Window& window, const xstd::SharedString& text, app::App&) {
  auto layout = std::make_shared<TextLayout>(TextLayout{window.text_style(), {}});
  // These values are read now and captured, because the callback runs later, when the window's
  // current text style may differ.
  const Pixels rem_size = window.rem_size();
  const Pixels line_height = window.line_height();
  const std::shared_ptr<text_system::WindowTextSystem> text_system = window.text_system();
  // One run covers the whole text, so its length is the text's size in bytes.
  const std::array runs{text_system->text_system().line_run_from_text_style(layout->style, text.size(), rem_size)};

  style::Style style;
  const layout::LayoutId id = window.request_measured_layout(
      style, [layout, text, runs, line_height, text_system](geometry::Size<std::optional<Pixels>> known,
                                                            geometry::Size<geometry::AvailableSpace> available, Window&,
                                                            app::App&) {
        // A known width takes precedence over the available one. Nowrap then clears either, so the
        // text is shaped with no width to wrap at.
        std::optional<Pixels> wrap_width = known.width ? known.width : available.width.definite();
        if (layout->style.white_space == style::WhiteSpace::Nowrap) wrap_width.reset();
        // A repeated measure replaces the lines: after widths of 100 and then 80, the ones shaped
        // for 80 are painted.
        layout->lines = text_system->text_shaper()->shape(text, runs, std::nullopt, line_height, wrap_width,
                                                          layout->style.line_clamp, layout->style.overflow_wrap);
        return size_of(layout->lines);
      });
  return {id, std::move(layout)};
}

void paint_text(Window& window, const TextLayout& text_layout, const geometry::Bounds<Pixels>& bounds, app::App&) {
  const style::TextStyle& style = text_layout.style;
  std::optional<xstd::SharedString> ellipsis;
  if (style.text_overflow) ellipsis = style.text_overflow->ellipsis;
  geometry::Point<Pixels> origin = bounds.origin;
  for (const line::LineBox& line : text_layout.lines) {
    // A line that fails to paint is logged and the loop goes on, so one failure does not hide the
    // rest.
    if (auto painted = line.paint(style.text_align, ellipsis, std::nullopt, window, origin, bounds.size.width);
        !painted) {
      XLOG_ERROR("failed to paint a line of text: {}", painted.error());
    }
    origin.y = origin.y + line.size().height;
  }
}

}  // namespace zuda::window
