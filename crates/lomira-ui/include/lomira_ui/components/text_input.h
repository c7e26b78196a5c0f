#pragma once

// The kit's text field and text area: the entities the application holds
// for a text input. Each ties three entities together:
//
//   kit entity ──strong──> skin entity (radix) ──strong──> behaviour-only entity
//        └──────────── one shared TextInputState ─────────────┘
//
// The kit entity keeps no handle to the behaviour-only entity: it reaches
// the input through the shared state, over which it implements
// TextInputLike, so every editing operation called on it changes what the
// behaviour-only input draws. It emits every TextInputEvent again: the
// area's straight from the behaviour-only area (one hop), the field's from
// the skin entity, which itself relays the behaviour-only field's (two
// hops). A relay becomes active at the next flush of the effect queue, so
// an event emitted in the update that creates the kit entity is not
// forwarded.
//
// Rendering reads the kit Theme global: under Radix the skin entity stands
// in the kit entity's place; under Quillet the program stops with "not yet
// implemented" (the quillet skin has no text inputs).

#include <string_view>

#include "headless/skin/skin_wrapper.h"
#include "headless/text_area/text_area.h"
#include "headless/text_field/text_field.h"
#include "headless/text_input/text_input_like.h"
#include "headless/text_input/text_input_state.h"
#include "radix_themes/components/text_area/text_area.h"
#include "radix_themes/components/text_field/text_field.h"
#include "xsystem/xtext/text_cursor.h"
#include "xsystem/xtext/text_selection.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

namespace lomira_ui::components {

namespace detail {

// The shared body of both kit inputs: the skin entity with the state and the
// forwarding relay (headless/skin/skin_wrapper.h).
template <typename Self, typename Skin>
class KitTextInput : public headless::text_input::TextInputLike<Self> {
 public:
  using Events = zuda::event::Emits<headless::text_input::TextInputEvent>;
  using Wrapper = headless::skin::SkinWrapper<Skin, headless::text_input::SharedTextInputState>;

  const headless::text_input::SharedTextInputState& state() const { return wrapper_.state(); }
  zuda::entity::Entity<xsystem::xtext::TextCursor> text_cursor_entity() const {
    return state()->borrow()->text_cursor;
  }
  xsystem::xtext::SharedTextSelection text_selection() const { return state()->borrow()->text_selection; }
  const zuda::entity::Entity<Skin>& skin() const { return wrapper_.wrapped(); }

  // The skin entity, under the Radix variant.
  zuda::entity::Entity<Skin> render(zuda::window::Window& window, zuda::entity::Context<Self>& cx);

 protected:
  explicit KitTextInput(Wrapper wrapper) : wrapper_(std::move(wrapper)) {}

 private:
  Wrapper wrapper_;
};

}  // namespace detail

class TextField : public detail::KitTextInput<TextField, radix_themes::components::text_field::TextField> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::text_field::TextField";
  static constexpr std::string_view kLogTarget = "lomira_ui::components::text_field";

  // Over a new behaviour-only field of `window`.
  static TextField new_(zuda::window::Window& window, zuda::entity::Context<TextField>& cx);
  // Over `field`: its state, a radix skin over it, the skin's events forwarded.
  static TextField new_from_entity(zuda::entity::Entity<headless::text_field::TextField> field,
                                   zuda::entity::Context<TextField>& cx);

 private:
  using KitTextInput::KitTextInput;
};

class TextArea : public detail::KitTextInput<TextArea, radix_themes::components::text_area::TextArea> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::text_area::TextArea";
  static constexpr std::string_view kLogTarget = "lomira_ui::components::text_area";

  // Over a new behaviour-only area of `window`.
  static TextArea new_(zuda::window::Window& window, zuda::entity::Context<TextArea>& cx);
  // Over `area`: its state, a radix skin over it, the area's events forwarded.
  static TextArea new_from_entity(zuda::entity::Entity<headless::text_area::TextArea> area,
                                  zuda::entity::Context<TextArea>& cx);

 private:
  using KitTextInput::KitTextInput;
};

zuda::entity::Entity<TextField> text_field_entity(zuda::window::Window& window, zuda::app::App& app);
zuda::entity::Entity<TextArea> text_area_entity(zuda::window::Window& window, zuda::app::App& app);

}  // namespace lomira_ui::components
