/*
 * Puts the theme's look on a headless text field by wrapping its entity. Construction shares the
 * field's state and relays its events, and each render recomputes the styles from that state and
 * the current theme, writes them into the wrapped entity and returns it.
 */
#include "radix_themes/components/text_field/text_field.h"

#include <utility>
#include <vector>

#include "radix_themes/components/text_field/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app_templates.h"

namespace radix_themes::components::text_field {

TextField TextField::new_from_entity(zuda::entity::Entity<Wrapped> field, zuda::entity::Context<TextField>& cx) {
  // Read while `field` is still valid; the return below moves it into the wrapper.
  headless::text_input::SharedTextInputState state = field.read(cx.app()).state();
  std::vector<zuda::subscription::Subscription> relays;
  // The subscription is stored with the wrapper, so the relay of the field's input events lives as
  // long as this entity keeps it.
  relays.push_back(
      zuda::event::propagate_notify_entity_event<headless::text_input::TextInputEvent>(cx.app(), field, cx.entity()));
  return TextField({std::move(field), std::move(state), std::move(relays)});
}

zuda::entity::Entity<TextField::Wrapped> TextField::render(zuda::window::Window&, zuda::entity::Context<TextField>& cx) {
  const xtheme::Theme& theme = cx.app().global<xtheme::Theme>();
  TextInputStyles styles = text_input_styles(InputShape::Field, wrapper_.state(), theme);
  return wrapper_.restyle(cx.app(), [&](Wrapped& field, zuda::entity::Context<Wrapped>&) {
    // `styles` is moved from here, so the callback can use it only once per render.
    std::move(styles).write_into(field);
  });
}

zuda::entity::Entity<TextField> text_field_entity_from_entity(zuda::entity::Entity<headless::text_field::TextField> field,
                                                              zuda::app::App& app) {
  return app.new_entity<TextField>(
      [&](zuda::entity::Context<TextField>& cx) { return TextField::new_from_entity(std::move(field), cx); });
}

}  // namespace radix_themes::components::text_field
