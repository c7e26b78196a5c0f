/*
 * Wraps the headless text field and text area, each with its Radix skin, in kit entities.
 * Construction reads the shared input state, builds the skin over the headless entity, and then
 * wrap bundles both with a relay that emits the inner TextInputEvents again from the kit entity.
 * Rendering returns the wrapped skin after checking that the Radix look is in use.
 */
#include "lomira_ui/components/text_input.h"

#include <utility>
#include <vector>

#include "lomira_ui/components/kit_look.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

namespace detail {

template <typename Self, typename Skin>
zuda::entity::Entity<Skin> KitTextInput<Self, Skin>::render(zuda::window::Window&, zuda::entity::Context<Self>& cx) {
  require_radix_skin(cx.app());
  return wrapper_.wrapped();
}

// The body of render lives in this source file, so these instantiations are what other translation
// units link against. A further kit input needs its own line here.
template class KitTextInput<TextField, radix_themes::components::text_field::TextField>;
template class KitTextInput<TextArea, radix_themes::components::text_area::TextArea>;

}  // namespace detail

namespace {

using headless::text_input::SharedTextInputState;
using headless::text_input::TextInputEvent;

// The kit entity's body over `skin`, with `source`'s events emitted again by `kit`.
template <typename Kit, typename Skin, typename Source>
typename Kit::Wrapper wrap(zuda::entity::Entity<Skin> skin, SharedTextInputState state,
                           const zuda::entity::Entity<Source>& source, zuda::entity::Context<Kit>& cx) {
  // The relay subscribes to source but emits from cx.entity(), the kit entity still being built;
  // the wrapper then owns the subscription.
  std::vector<zuda::subscription::Subscription> relays;
  relays.push_back(zuda::event::propagate_notify_entity_event<TextInputEvent>(cx.app(), source, cx.entity()));
  return typename Kit::Wrapper(std::move(skin), std::move(state), std::move(relays));
}

}  // namespace

TextField TextField::new_(zuda::window::Window& window, zuda::entity::Context<TextField>& cx) {
  return new_from_entity(headless::text_field::text_field_entity(window, cx.app()), cx);
}

TextField TextField::new_from_entity(zuda::entity::Entity<headless::text_field::TextField> field,
                                     zuda::entity::Context<TextField>& cx) {
  // The state has to be read first, since the next line moves field away.
  SharedTextInputState state = field.read(cx.app()).state();
  auto skin = radix_themes::components::text_field::text_field_entity_from_entity(std::move(field), cx.app());
  // The field's events are relayed from the skin, which is therefore both the wrapped entity and
  // the source. It is passed by copy: a move would empty the handle that wrap still reads through
  // its source reference.
  return TextField(wrap(skin, std::move(state), skin, cx));
}

TextArea TextArea::new_(zuda::window::Window& window, zuda::entity::Context<TextArea>& cx) {
  return new_from_entity(headless::text_area::text_area_entity(window, cx.app()), cx);
}

TextArea TextArea::new_from_entity(zuda::entity::Entity<headless::text_area::TextArea> area,
                                   zuda::entity::Context<TextArea>& cx) {
  SharedTextInputState state = area.read(cx.app()).state();
  auto skin = radix_themes::components::text_area::text_area_entity_from_entity(area, cx.app());
  // Here the events come from the headless area instead, so area was copied into the skin above
  // and skin itself can be moved.
  return TextArea(wrap(std::move(skin), std::move(state), area, cx));
}

zuda::entity::Entity<TextField> text_field_entity(zuda::window::Window& window, zuda::app::App& app) {
  return app.new_entity<TextField>([&](zuda::entity::Context<TextField>& cx) { return TextField::new_(window, cx); });
}

zuda::entity::Entity<TextArea> text_area_entity(zuda::window::Window& window, zuda::app::App& app) {
  return app.new_entity<TextArea>([&](zuda::entity::Context<TextArea>& cx) { return TextArea::new_(window, cx); });
}

}  // namespace lomira_ui::components
