#pragma once

// TextArea: the radix skin entity over a behaviour-only text area, built
// and rendered as the text field's (text_field/text_field.h) with the
// area's geometry: the six styles of each frame handed to the area in one
// update, the area standing in its place, its TextInputEvents emitted again.

#include <string_view>

#include "headless/skin/skin_wrapper.h"
#include "headless/text_area/text_area.h"
#include "headless/text_input/text_input_state.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

namespace radix_themes::components::text_area {

class TextArea {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::text_area::text_area::TextArea";
  using Events = zuda::event::Emits<headless::text_input::TextInputEvent>;
  using Wrapped = headless::text_area::TextArea;

  static TextArea new_from_entity(zuda::entity::Entity<Wrapped> area, zuda::entity::Context<TextArea>& cx);

  const headless::text_input::SharedTextInputState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Wrapped>& text_area() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Wrapped> render(zuda::window::Window& window, zuda::entity::Context<TextArea>& cx);

 private:
  explicit TextArea(headless::skin::SkinWrapper<Wrapped, headless::text_input::SharedTextInputState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Wrapped, headless::text_input::SharedTextInputState> wrapper_;
};

// A new skin entity over `area`.
zuda::entity::Entity<TextArea> text_area_entity_from_entity(zuda::entity::Entity<headless::text_area::TextArea> area,
                                                            zuda::app::App& app);

}  // namespace radix_themes::components::text_area
