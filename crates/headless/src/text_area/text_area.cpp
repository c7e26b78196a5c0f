/*
 * Wraps a shared text input entity as a multi-line editor. Construction switches the input's state
 * to multi-line and subscribes to its events, so that an edit which changes the number of rows
 * renders the area again. Rendering copies the window's text style into the state, records the row
 * count, attaches the action handlers and adds the element that lays out and paints the text.
 * Separate helpers create the entity, wrap it in a cached view of matching height and supply
 * padding by size step.
 */
#include "headless/text_area/text_area.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "geometry/definite_length.h"
#include "headless/text_input/text_input_actions.h"
#include "headless/text_input/text_input_box.h"
#include "headless/text_input/text_input_element.h"
#include "headless/text_input/text_input_layout.h"
#include "headless/text_input/text_input_viewport.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/parental.h"
#include "zuda/event/propagate.h"
#include "zuda/window/window.h"

namespace headless::text_area {

// The last two members are read through state_, since the state parameter has been moved from by
// then. This needs state_ to be declared before them in the class.
TextArea::TextArea(text_input::SharedTextInputState state, zuda::entity::Entity<text_input::TextInput> text_input,
                   std::vector<zuda::subscription::Subscription> subscriptions)
    : state_(std::move(state)),
      area_state_(zuda::util::make_shared_cell<TextAreaState>()),
      text_input_(std::move(text_input)),
      subscriptions_(std::move(subscriptions)),
      text_cursor_(state_->borrow()->text_cursor),
      text_selection_(state_->borrow()->text_selection) {}

TextArea TextArea::new_(zuda::window::Window& window, zuda::entity::Context<TextArea>& cx) {
  return new_from_text_input_entity(text_input::text_input_entity(window, cx), cx);
}

TextArea TextArea::new_from_text_input_entity(zuda::entity::Entity<text_input::TextInput> text_input,
                                              zuda::entity::Context<TextArea>& cx) {
  text_input::SharedTextInputState state = text_input.read(cx).state();
  // Set before the first layout: TextInputElement wraps the text at its width and takes its height
  // from the row count just when this is true.
  state->borrow_mut()->multi_line = true;
  std::vector<zuda::subscription::Subscription> subscriptions;
  subscriptions.push_back(
      zuda::event::propagate_notify_entity_event<text_input::TextInputEvent>(cx, text_input, cx.entity()));
  subscriptions.push_back(cx.app().subscribe<text_input::TextInputEvent>(
      text_input, [area = cx.weak_entity()](const auto&, const text_input::TextInputEvent& event, zuda::app::App& app) {
        if (!std::holds_alternative<text_input::TextInputEvent::Changed>(event.value)) return;
        (void)area.update(app, [](TextArea& self, zuda::entity::Context<TextArea>& cx) {
          // Compares against the count stored by the last render. Typing within the same number of
          // rows asks for no new render here.
          if (text_input::compute_row_count(*self.state_ref()) != self.rendered_rows_) cx.notify();
        });
      }));
  return TextArea(std::move(state), std::move(text_input), std::move(subscriptions));
}

zuda::components::Div TextArea::render(zuda::window::Window& window, zuda::entity::Context<TextArea>& cx) {
  using namespace text_input::xaction;
  using text_input::detail::on_view_action;
  // Goes first so that the state read by render_text_input below already holds the window's
  // current font family and color.
  text_input::compute_text_style_from_window(*state_ref_mut(), window);
  const bool disabled = state_ref()->disabled;
  // Must follow each render's state, because the Changed subscription compares with it; a stale
  // count would miss a change or notify for nothing.
  rendered_rows_ = text_input::compute_row_count(*state_ref());
  zuda::components::Div box = text_input::render_text_input(*state_ref(), cx);
  // Handlers are attached anew on each render, so a change of the disabled flag takes effect with
  // the next one.
  if (!disabled) {
    const zuda::entity::WeakEntity<TextArea> view = cx.weak_entity();
    on_view_action<Up>(box, view, &TextArea::up);
    on_view_action<Down>(box, view, &TextArea::down);
    on_view_action<PageUp>(box, view, &TextArea::page_up);
    on_view_action<PageDown>(box, view, &TextArea::page_down);
    on_view_action<SelectUp>(box, view, &TextArea::select_up);
    on_view_action<SelectDown>(box, view, &TextArea::select_down);
    on_view_action<Paste>(box, view, &TextArea::paste);
    on_view_action<Enter>(box, view, &TextArea::enter);
    on_view_action<ShiftEnter>(box, view, &TextArea::shift_enter);
    on_view_action<SecondaryEnter>(box, view, &TextArea::secondary_enter);
  }
  // Passes the area's id along because wrapping happens in the element's prepaint, after this
  // render. If the row count changes there, the element notifies this id for the next frame.
  return std::move(box).child(text_input::TextInputElement(text_input_).notify_on_rows(cx.entity().entity_id()));
}

zuda::entity::Entity<TextArea> text_area_entity(zuda::window::Window& window, zuda::app::App& app) {
  return app.new_entity<TextArea>([&](zuda::entity::Context<TextArea>& cx) { return TextArea::new_(window, cx); });
}

// Gives the cached view a fixed style in place of one measured from its content, so the height
// here must equal what a render would produce: rows times line height plus vertical padding and
// borders. Three rows of 20 px with 8 px padding and 1 px borders make 60 + 16 + 2 = 78 px. The
// height is worked out at the time of the call.
zuda::element::AnyView cached_text_area(zuda::entity::Entity<TextArea> text_area, const zuda::window::Window& window,
                                        const zuda::app::App& app) {
  // The lambda ends the borrow of the area's state before text_area is moved into the view below.
  const geometry::Pixels height = [&] {
    const auto state = text_area.read(app).state_ref();
    zuda::style::Style box;
    // Starts from the default style, so edges the input's style leaves unset still have a value to
    // add up.
    box.refine(text_input::compute_style(*state));
    const geometry::Pixels rem = window.rem_size();
    // A fraction of no base: the box's padding above and below is absolute.
    const geometry::AbsoluteLength no_base(geometry::px(0.0f));
    const float edges = box.padding.top.to_pixels(no_base, rem).value + box.padding.bottom.to_pixels(no_base, rem).value +
                        box.border_widths.top.to_pixels(rem).value + box.border_widths.bottom.to_pixels(rem).value;
    const auto rows = static_cast<float>(text_input::compute_row_count(*state));
    return geometry::Pixels(rows * text_input::compute_line_height(*state, window).value + edges);
  }();
  auto style = std::make_shared<zuda::style::StyleRefinement>();
  style->size.width = geometry::Length(geometry::DefiniteLength::fraction(1.0f));
  style->size.height = geometry::Length(height);
  return zuda::element::AnyView(std::move(text_area)).cached(std::move(style));
}

zuda::style::StyleRefinement refine_text_area_geometry(zuda::style::StyleRefinement style,
                                                       const text_input::SharedTextInputState& state,
                                                       const text_field::Scale& space, geometry::Pixels radius) {
  // Sizes above 3 use the last entry of the four-entry tables below.
  const std::size_t step = std::min<std::size_t>(state->borrow()->size, 3);
  const float s0 = space[0].value;
  const std::array<float, 4> sides{1.5f * s0, 1.5f * s0, space[1].value, space[2].value};
  const std::array<float, 4> ends{s0, s0, 1.5f * s0, space[1].value};
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  style.size.width = style.size.height = geometry::Length(geometry::relative(1.0f));
  // For scale values of 4, 8 and 12 px, size 2 gives 8 - 1 = 7 px at the sides and 6 - 1 = 5 px
  // above and below.
  style.padding.left = style.padding.right = geometry::DefiniteLength(geometry::Pixels(sides[step] - 1.0f));
  style.padding.top = style.padding.bottom = geometry::DefiniteLength(geometry::Pixels(ends[step] - 1.0f));
  return style;
}

}  // namespace headless::text_area
