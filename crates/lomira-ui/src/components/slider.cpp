/*
 * Wraps a headless slider and its Radix skin in one kit entity. The skin is what gets drawn, while
 * float events from the headless slider are passed on by the kit entity, so callers need to watch
 * only the latter.
 */
#include "lomira_ui/components/slider.h"

#include <utility>
#include <vector>

#include "lomira_ui/components/kit_look.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

Slider Slider::new_(zuda::entity::Context<Slider>& cx) {
  return new_from_entity(headless::slider::slider_entity(cx.app()), cx);
}

Slider Slider::new_from_entity(zuda::entity::Entity<headless::slider::Slider> slider,
                               zuda::entity::Context<Slider>& cx) {
  headless::slider::SharedSliderState state = slider.read(cx.app()).state();
  // The slider handle is copied here, not moved, because the relay below still subscribes to it.
  zuda::entity::Entity<Skin> skin = radix_themes::components::slider::slider_entity_from_entity(slider, cx.app());
  std::vector<zuda::subscription::Subscription> relays;
  relays.push_back(zuda::event::propagate_notify_entity_event<float>(cx.app(), slider, cx.entity()));
  return Slider({std::move(skin), std::move(state), std::move(relays)});
}

zuda::entity::Entity<Slider::Skin> Slider::render(zuda::window::Window&, zuda::entity::Context<Slider>& cx) {
  // The check comes first because the wrapper holds a Radix skin and has no other look to return.
  require_radix_skin(cx.app());
  return wrapper_.wrapped();
}

zuda::entity::Entity<Slider> slider_entity(zuda::app::App& app) {
  return app.new_entity<Slider>([](zuda::entity::Context<Slider>& cx) { return Slider::new_(cx); });
}

}  // namespace lomira_ui::components
