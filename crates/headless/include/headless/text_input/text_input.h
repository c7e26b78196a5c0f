#pragma once

// TextInput: the entity of one text input. It holds a handle of the shared
// TextInputState and the input's subscriptions, answers the input method
// (the text input element registers it with the window at every paint),
// and emits TextInputEvent. Everything it does is TextInputLike's.
//
// Its four subscriptions, made in this order when it is built, each hold it
// weakly and end with it:
//   1. the caret entity's notifications notify the input too (a blink step
//      redraws whatever reads the input);
//   2. the activation of its window runs on_window_activation;
//   3. the focus moving onto its focus handle runs on_focus;
//   4. the focus moving off it runs on_blur.
// They become active at once, so they miss nothing after the entity exists.

#include <string_view>
#include <vector>

#include "headless/text_input/text_input_like.h"
#include "headless/text_input/text_input_state.h"
#include "xsystem/xtext/text_cursor.h"
#include "xsystem/xtext/text_selection.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"
#include "zuda/subscription/subscription.h"

namespace headless::text_input {

class TextInput : public TextInputLike<TextInput> {
 public:
  static constexpr std::string_view type_name = "headless::components::text_input::text_input::TextInput";
  static constexpr std::string_view kLogTarget = "headless::components::text_input::text_input";
  using Events = zuda::event::Emits<TextInputEvent>;

  // Over `state`, subscribed in `window` (see above).
  static TextInput new_from_state(SharedTextInputState state, zuda::window::Window& window,
                                  zuda::entity::Context<TextInput>& cx);

  const SharedTextInputState& state() const { return state_; }
  const zuda::entity::Entity<xsystem::xtext::TextCursor>& text_cursor_entity() const { return text_cursor_; }
  xsystem::xtext::SharedTextSelection text_selection() const { return text_selection_; }

 private:
  TextInput(SharedTextInputState state, zuda::entity::Entity<xsystem::xtext::TextCursor> text_cursor,
            xsystem::xtext::SharedTextSelection text_selection)
      : state_(std::move(state)), text_cursor_(std::move(text_cursor)), text_selection_(std::move(text_selection)) {}

  SharedTextInputState state_;
  // The state's own caret and selection, which never change.
  zuda::entity::Entity<xsystem::xtext::TextCursor> text_cursor_;
  xsystem::xtext::SharedTextSelection text_selection_;
  std::vector<zuda::subscription::Subscription> subscriptions_;
};

// A new TextInput over a new state of `window`.
zuda::entity::Entity<TextInput> text_input_entity(zuda::window::Window& window, zuda::app::App& app);

}  // namespace headless::text_input
