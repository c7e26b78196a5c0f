/*
 * Wraps a headless text area and gives it the theme's text input styles in their area shape. On
 * creation the wrapper takes the shared input state and sets up a relay of the area's
 * notifications and input events to itself. A render computes the styles and writes them into the
 * wrapped entity.
 */
#include "radix_themes/components/text_area/text_area.h"

#include <utility>
#include <vector>

#include "radix_themes/components/text_field/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app_templates.h"

namespace radix_themes::components::text_area {

using text_field::InputShape;
using text_field::TextInputStyles;

TextArea TextArea::new_from_entity(zuda::entity::Entity<Wrapped> area, zuda::entity::Context<TextArea>& cx) {
  headless::text_input::SharedTextInputState state = area.read(cx.app()).state();
  std::vector<zuda::subscription::Subscription> relays;
  // The relay needs `area` before the move below, and its subscription is stored in the wrapper.
  relays.push_back(
      zuda::event::propagate_notify_entity_event<headless::text_input::TextInputEvent>(cx.app(), area, cx.entity()));
  return TextArea({std::move(area), std::move(state), std::move(relays)});
}

zuda::entity::Entity<TextArea::Wrapped> TextArea::render(zuda::window::Window&, zuda::entity::Context<TextArea>& cx) {
  const xtheme::Theme& theme = cx.app().global<xtheme::Theme>();
  TextInputStyles styles = text_field::text_input_styles(InputShape::Area, wrapper_.state(), theme);
  return wrapper_.restyle(cx.app(), [&](Wrapped& area, zuda::entity::Context<Wrapped>&) {
    // Writing uses the styles up, so the closure is good for a single run.
    std::move(styles).write_into(area);
  });
}

zuda::entity::Entity<TextArea> text_area_entity_from_entity(zuda::entity::Entity<headless::text_area::TextArea> area,
                                                            zuda::app::App& app) {
  return app.new_entity<TextArea>(
      [&](zuda::entity::Context<TextArea>& cx) { return TextArea::new_from_entity(std::move(area), cx); });
}

}  // namespace radix_themes::components::text_area
