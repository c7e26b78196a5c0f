#pragma once

// The text input's actions, "text_input::<Type>", and its key bindings in
// the "TextInput" context, which the box of every enabled text field and
// text area declares.
//
// The bindings are the Linux editing keys, written as such rather than
// converted from the platform-modifier form (that conversion would put
// ctrl-left on the line start and ctrl-backspace on line deletion):
//
//   up, down, pageup, pagedown                 Up, Down, PageUp, PageDown
//   left, right                                Left, Right
//   ctrl-left, ctrl-right                      AltLeft, AltRight (by word)
//   home, end                                  Home, End (of the line: a text
//                                              area's visual row, a field's text)
//   shift-left, shift-right, shift-up,         SelectLeft, SelectRight,
//   shift-down                                 SelectUp, SelectDown
//   ctrl-shift-left, ctrl-shift-right          SelectAltLeft, SelectAltRight
//   shift-home, shift-end                      SelectToHome, SelectToEnd
//   ctrl-home, ctrl-end                        TextStart, TextEnd (of the whole text)
//   ctrl-shift-home, ctrl-shift-end            SelectToTextStart, SelectToTextEnd
//   ctrl-a                                     SelectAll
//   ctrl-c, ctrl-x, ctrl-v                     Copy, Cut, Paste
//   ctrl-z, ctrl-shift-z                       Undo, Redo
//   backspace, shift-backspace                 Backspace
//   ctrl-backspace                             DeleteToPreviousWordStart
//   delete, shift-delete                       Delete
//   ctrl-delete                                DeleteToNextWordEnd
//   enter, shift-enter, secondary-enter        Enter, ShiftEnter, SecondaryEnter
//
// No key deletes to a line's ends or opens the character palette: Linux
// desktops have no common key for either; the actions exist and the inputs
// handle them. MoveToStartOfLine, MoveToEndOfLine and TextChanged are
// registered and handled by nobody.

#include <string_view>
#include <vector>

#include "zuda/Forward.h"
#include "zuda/action/action.h"
#include "zuda/keymap/key_binding.h"

namespace headless::text_input {

namespace xaction {
ZUDA_ACTIONS(text_input, Up, Down, PageUp, PageDown, Left, Right, AltLeft, AltRight, Home, End, MoveToStartOfLine,
             MoveToEndOfLine, SelectLeft, SelectRight, SelectUp, SelectDown, SelectAltLeft, SelectAltRight, SelectAll,
             SelectToHome, SelectToEnd, Backspace, Delete, Copy, Cut, Paste, Undo, Redo, DeleteToPreviousWordStart,
             DeleteToNextWordEnd, DeleteToLineStart, DeleteToLineEnd, TextChanged, Enter, ShiftEnter, SecondaryEnter,
             ShowCharacterPalette, TextStart, TextEnd, SelectToTextStart, SelectToTextEnd)
}  // namespace xaction

inline constexpr std::string_view kTextInputKeyContext = "TextInput";

// The bindings above, in that order.
std::vector<zuda::keymap::KeyBinding> key_bindings();

// Pushes key_bindings() into the application's keymap and refreshes every
// window; once, at start-up.
void init(zuda::app::App& app);

}  // namespace headless::text_input
