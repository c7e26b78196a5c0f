/*
 * Builds the button that opens the model picker. With a current model it shows one row of provider
 * icon and model name; with null it has no child and relies on the tooltip and a minimum width.
 * The face is set on the button state first, and the trigger is then moved out through on_style.
 */
#include "ai_ui/provider_model_select/trigger.h"

#include <utility>

#include "ai_icons/icon_element.h"
#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "headless/button/button_state.h"
#include "headless/tooltip/tooltip.h"
#include "xsystem/xtheme/radius.h"
#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/window/window.h"

namespace ai_ui::provider_model_select {

lomira_ui::components::SelectTrigger provider_model_select_trigger(const ai::provider::ProviderModel* current,
                                                                   float gap) {
  // One gap serves twice: between icon and name inside the row, and on the trigger's own style.
  // The lambda below captures it by value because the style callback can outlive this call.
  const geometry::DefiniteLength gap_length(geometry::AbsoluteLength(geometry::px(gap)));
  lomira_ui::components::SelectTrigger trigger =
      lomira_ui::components::select_trigger_stateful("ProviderModelSelectTrigger")
          .tooltip([](zuda::window::Window&, zuda::app::App& app) {
            return zuda::element::AnyView(headless::tooltip::text_tooltip_entity("Select model", app));
          });
  if (current != nullptr) {
    zuda::components::Div row = zuda::components::div().truncate();
    zuda::style::StyleRefinement& style = row.style();
    style.display = zuda::style::Display::Flex;
    style.flex_direction = zuda::style::FlexDirection::Row;
    style.align_items = zuda::style::AlignItems::Center;
    style.gap.width = style.gap.height = gap_length;
    trigger = std::move(trigger).child(std::move(row).child(current->provider().icon()).child(current->model().name()));
  }
  headless::button::ButtonState& button = trigger.state_mut();
  button.radius = xsystem::xtheme::Radius::full();
  button.color_variant = 0;  // the accent
  button.button_variant = headless::button::ButtonVariant::Tinted;
  return std::move(trigger).on_style([gap_length](zuda::style::StyleRefinement& style) {
    // Without a minimum width a trigger that has no current model would have no content to give it
    // one.
    style.min_size.width = geometry::Length(geometry::rems(12.0f));
    style.gap.width = style.gap.height = gap_length;
  });
}

}  // namespace ai_ui::provider_model_select
