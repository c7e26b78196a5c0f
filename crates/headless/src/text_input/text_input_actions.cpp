/*
 * Lists the default keystrokes of text inputs and registers them with the app. Each keystroke maps
 * to an action value under one shared key context; what the action does is decided by the handlers
 * that views such as the text area and text field attach when they render. The bindings reach the
 * app through init.
 */
#include "headless/text_input/text_input_actions.h"

#include "zuda/app/app.h"

namespace headless::text_input {

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  using namespace xaction;
  std::vector<zuda::keymap::KeyBinding> bindings;
  // Takes the action by its own type, so one lambda serves all the action types, and adds the
  // shared key context to each binding.
  const auto bind = [&](std::string_view keystroke, auto action) {
    bindings.emplace_back(keystroke, action, kTextInputKeyContext);
  };
  bind("up", Up{});
  bind("down", Down{});
  bind("pageup", PageUp{});
  bind("pagedown", PageDown{});
  bind("left", Left{});
  bind("right", Right{});
  // Word movement hangs on ctrl here, although the actions carry Alt in their names.
  bind("ctrl-left", AltLeft{});
  bind("ctrl-right", AltRight{});
  bind("home", Home{});
  bind("end", End{});
  bind("shift-left", SelectLeft{});
  bind("shift-right", SelectRight{});
  bind("shift-up", SelectUp{});
  bind("shift-down", SelectDown{});
  bind("ctrl-shift-left", SelectAltLeft{});
  bind("ctrl-shift-right", SelectAltRight{});
  bind("shift-home", SelectToHome{});
  bind("shift-end", SelectToEnd{});
  bind("ctrl-home", TextStart{});
  bind("ctrl-end", TextEnd{});
  bind("ctrl-shift-home", SelectToTextStart{});
  bind("ctrl-shift-end", SelectToTextEnd{});
  bind("ctrl-a", SelectAll{});
  bind("ctrl-c", Copy{});
  bind("ctrl-x", Cut{});
  bind("ctrl-v", Paste{});
  bind("ctrl-z", Undo{});
  bind("ctrl-shift-z", Redo{});
  bind("backspace", Backspace{});
  // Bound separately so that deleting still works with shift held down.
  bind("shift-backspace", Backspace{});
  bind("ctrl-backspace", DeleteToPreviousWordStart{});
  bind("delete", Delete{});
  bind("shift-delete", Delete{});
  bind("ctrl-delete", DeleteToNextWordEnd{});
  // The three forms of enter are distinct actions, which lets a view handle each in its own way,
  // as TextArea does.
  bind("enter", Enter{});
  bind("shift-enter", ShiftEnter{});
  bind("secondary-enter", SecondaryEnter{});
  return bindings;
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::text_input
