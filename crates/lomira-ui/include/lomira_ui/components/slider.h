#pragma once

// Slider: the kit's slider, the entity the application holds for one. It
// ties the behaviour-only slider, the radix skin entity over it and itself
// together as the kit's text inputs do (text_input.h): it shares the
// slider's state and implements SliderLike over it (so set_value_ and the
// style setters called here change what the slider draws), keeps the skin
// entity (which keeps the slider), and emits every value the slider emits
// again, after the slider's own subscribers. set_value_ emits nothing,
// here as on the slider.
//
// Rendering reads the kit Theme global: under Radix the skin entity stands
// in its place; under Quillet the program stops with "not yet implemented".

#include <string_view>

#include "headless/skin/skin_wrapper.h"
#include "headless/slider/slider.h"
#include "headless/slider/slider_state.h"
#include "radix_themes/components/slider/slider.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

namespace lomira_ui::components {

class Slider : public headless::slider::SliderLike<Slider> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::slider::Slider";
  using Events = zuda::event::Emits<float>;
  using Skin = radix_themes::components::slider::Slider;

  // Over a new behaviour-only slider.
  static Slider new_(zuda::entity::Context<Slider>& cx);
  // Over `slider`: its state, a radix skin over it, its values forwarded.
  static Slider new_from_entity(zuda::entity::Entity<headless::slider::Slider> slider,
                                zuda::entity::Context<Slider>& cx);

  headless::slider::SharedSliderState state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Skin>& skin() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Skin> render(zuda::window::Window& window, zuda::entity::Context<Slider>& cx);

 private:
  explicit Slider(headless::skin::SkinWrapper<Skin, headless::slider::SharedSliderState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Skin, headless::slider::SharedSliderState> wrapper_;
};

zuda::entity::Entity<Slider> slider_entity(zuda::app::App& app);

}  // namespace lomira_ui::components
