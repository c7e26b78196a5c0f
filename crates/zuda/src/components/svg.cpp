/*
 * Draws a vector picture tinted with the element's text colour, and gives an icon without a size
 * that of the text around it. Svg sends its layout, prepaint and paint through interactivity_,
 * adding a measure function in the first, handing the hitbox from the second to the third, and
 * drawing the picture in the last. Icon wraps an Svg and fills in the missing size before passing
 * the layout request on.
 */
#include "zuda/components/svg.h"

#include "xlog/result_ext.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/text_style.h"
#include "zuda/window/paint_context.h"

namespace zuda::components {

using geometry::Bounds;
using geometry::Pixels;

namespace {

// A vector picture has no size of its own: its content for the layout is
// the picture at the absolute size it is given (none on a relative or auto
// side), which a flex item does not shrink below.
layout::MeasureFunction measure_picture(const style::Style& style, Pixels rem_size) {
  // Only an absolute length yields a value, turned into pixels here with the current rem size: 2
  // rem at 16 pixels is 32. Relative and auto sides are left empty.
  const auto given = [rem_size](const geometry::Length& side) -> std::optional<Pixels> {
    const std::optional<geometry::DefiniteLength> set = side.definite();
    if (!set || !set->absolute()) return std::nullopt;
    return set->absolute()->to_pixels(rem_size);
  };
  const geometry::Size<std::optional<Pixels>> size{given(style.size.width), given(style.size.height)};
  // A side the layout already knows wins, then the given one, then zero, so a picture 24 wide with
  // an auto height measures 24 by 0. The sizes are captured by value because the style may be gone
  // when this runs.
  return [size](geometry::Size<std::optional<Pixels>> known, geometry::Size<geometry::AvailableSpace>,
                window::Window&, app::App&) {
    return geometry::Size<Pixels>{known.width.value_or(size.width.value_or(Pixels(0))),
                                  known.height.value_or(size.height.value_or(Pixels(0)))};
  };
}

}  // namespace

element::LayoutRequest<Svg::RequestLayoutState> Svg::request_layout(const element::UniqueElementId* id,
                                                                    window::Window& window, app::App& app) {
  const layout::LayoutId layout_id = interactivity_.request_layout(
      id, window, app, [](const style::Style& style, window::Window& window, app::App&) {
        window::PaintContext& paint = window::paint_context(window);
        return paint.request_measured_layout(style, measure_picture(style, paint.rem_size()));
      });
  return {layout_id, {}};
}

Svg::PrepaintState Svg::prepaint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds,
                                 RequestLayoutState&, window::Window& window, app::App& app) {
  // The content size passed is the element's own size, as a picture has nothing that extends past
  // its bounds to scroll to.
  return interactivity_.prepaint(id, bounds, bounds.size, window, app,
                                 [](const style::Style&, geometry::Point<Pixels>,
                                    const std::optional<hitbox::Hitbox>& hitbox, window::Window&,
                                    app::App&) { return hitbox; });
}

void Svg::paint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds, RequestLayoutState&,
                PrepaintState& hitbox, window::Window& window, app::App& app) {
  interactivity_.paint(id, bounds, hitbox, window, app, [&](const style::Style&, window::Window& window, app::App& app) {
    // Inside the element's own text style: its text colour tints the picture.
    window::PaintContext& paint = window::paint_context(window);
    const color::Hsla color = paint.text_style().color;
    // Without a path no picture is drawn, but the element's own paint around this callback still
    // runs.
    if (!path_) return;
    scene::Transformation transformation;
    if (transformation_) {
      // The transformation works about the middle of the bounds: a 16 by 16 picture at (10, 20)
      // has its centre at (18, 28).
      const geometry::Point<Pixels> centre{bounds.origin.x + Pixels(bounds.size.width.value / 2.0f),
                                           bounds.origin.y + Pixels(bounds.size.height.value / 2.0f)};
      transformation = transformation_->into_transformation(centre, paint.scale_factor());
    }
    // A picture that fails to paint is logged and the rest of the frame goes on.
    xlog::log_on_error(paint.paint_svg(bounds, *path_, transformation, color, app));
  });
}

element::LayoutRequest<Icon::RequestLayoutState> Icon::request_layout(const element::UniqueElementId* id,
                                                                      window::Window& window, app::App& app) {
  style::StyleRefinement& refinement = svg_.style();
  // Setting either side turns the automatic size off for both.
  if (!refinement.size.width && !refinement.size.height) {
    // As large as the text around it, square.
    const window::PaintContext& paint = window::paint_context(window);
    const geometry::Length side = paint.text_style().font_size.to_pixels(paint.rem_size());
    // Equal minimum and maximum pin each side to the font size. The size fields stay unset, so the
    // test above gives the same answer if layout is requested again.
    refinement.min_size.width = refinement.min_size.height = side;
    refinement.max_size.width = refinement.max_size.height = side;
  }
  return svg_.request_layout(id, window, app);
}

}  // namespace zuda::components
