#pragma once

// TextField: the radix skin entity over a behaviour-only text field. Each
// render reads the radix Theme global, works out the six styles of the
// frame (xstyle.h) and hands them to the field in one update, then stands
// the field in its place, so the field draws itself in the radix look.
// Every TextInputEvent the field emits, this entity emits again (its text
// shared, not copied), so an owner can listen here instead.
//
// It holds the field strongly and the relay with it; the relay holds this
// entity weakly, so dropping the last handle to it releases both.

#include <string_view>

#include "headless/skin/skin_wrapper.h"
#include "headless/text_field/text_field.h"
#include "headless/text_input/text_input_state.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

namespace radix_themes::components::text_field {

class TextField {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::text_field::text_field::TextField";
  using Events = zuda::event::Emits<headless::text_input::TextInputEvent>;
  using Wrapped = headless::text_field::TextField;

  static TextField new_from_entity(zuda::entity::Entity<Wrapped> field, zuda::entity::Context<TextField>& cx);

  const headless::text_input::SharedTextInputState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Wrapped>& text_field() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Wrapped> render(zuda::window::Window& window, zuda::entity::Context<TextField>& cx);

 private:
  explicit TextField(headless::skin::SkinWrapper<Wrapped, headless::text_input::SharedTextInputState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Wrapped, headless::text_input::SharedTextInputState> wrapper_;
};

// A new skin entity over `field`.
zuda::entity::Entity<TextField> text_field_entity_from_entity(zuda::entity::Entity<headless::text_field::TextField> field,
                                                              zuda::app::App& app);

}  // namespace radix_themes::components::text_field
