#pragma once

// WindowKeyboard: the keyboard side of one X11 window: its key events, its
// input context with the display's input method, and the text input handler
// the window installs each frame.
//
// Keys. Every key event has passed the input method first (XConnection::
// drain filters it), so what arrives here is what the method left:
//   - a press goes to the window as a KeyDown, marked held when its key is
//     already down (auto-repeat), with the text the input method looks up
//     for it (none for keys that type nothing); the window types that text
//     when nothing handles the key. A key reaches the window at most once;
//   - a press without a key (the input method committing composed text)
//     goes straight to the handler;
//   - a release goes to the window as a KeyUp;
//   - the keyboard's modifier changes, while the window has the focus, go
//     to it as ModifiersChanged; the same state twice in a row goes once.
//
// Composition. An input method that draws its composition through the
// window (preedit callbacks) has it shown as marked text in the handler
// (replace_and_mark_text_in_range, offsets in UTF-16 units); the handler
// unmarks it when the composition is done. Other methods draw it themselves
// at a spot the window places under the caret (update_ime_position, a turn
// later).
//
// A composition belongs to the input that shows it; the window has one input
// context for all its inputs, so the composition is ended when that input
// stops being the one typed into, and the method keeps nothing of it for the
// next:
//   - a pointer press ends it before the window hears of the press: the text
//     the method commits takes the place of the marked text, and the press
//     then moves the caret or the focus as usual;
//   - when the focus moves away from the input otherwise (the handler the
//     window hands over shows no marked text), the method drops it on the
//     next turn; the input keeps the text as typed, and is unmarked the next
//     time its handler is handed over.
// The method keeps its mode (a script switched on stays on) across the end.
//
// Life cycle: a member of its X11Window, made and gone with it; it gives up
// the keyboard focus and its input context when it goes. Threads: the main
// thread only.

#include <xcb/xcb.h>

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "input_method.h"
#include "keyboard.h"
#include "window_lifeline.h"
#include "zuda/input/input_handler.h"
#include "zuda/platform/callback_slot.h"
#include "zuda/platform/deferred_steps.h"
#include "zuda/platform/platform_input.h"

struct _XIC;
union _XEvent;

namespace zuda_x11 {

class X11Session;

// The preedit callbacks a window's input context is made with (Xlib's
// XICProc for the start, XIMProc for the rest, which it declares with the
// method's handle first): `client` is the WindowKeyboard, `data` what the
// method passes with the call. Text arrives as wide characters or in the
// locale's multibyte encoding.
namespace xim_preedit {
int start(_XIC* context, char* client, char* data);
void done(_XIM* context, char* client, char* data);
void draw(_XIM* context, char* client, char* data);
void caret(_XIM* context, char* client, char* data);
}  // namespace xim_preedit

class WindowKeyboard final : public ModifiersListener, public InputMethodClient {
 public:
  // Key events reach the window through `lifeline`'s input slot.
  WindowKeyboard(X11Session& session, xcb_window_t window, std::shared_ptr<WindowLifeline> lifeline);
  ~WindowKeyboard();
  WindowKeyboard(const WindowKeyboard&) = delete;
  WindowKeyboard& operator=(const WindowKeyboard&) = delete;

  // Takes key presses and releases (true); notes focus changes and leaves
  // them, like every other event, to the window (false).
  bool handle(_XEvent& event);

  void set_input_handler(zuda::input::PlatformInputHandler handler);
  std::optional<zuda::input::PlatformInputHandler> take_input_handler();
  // A pointer press: the composition is committed into the input showing it.
  void end_composition();
  // Places the input method's spot under the caret, on a later turn.
  void update_ime_position();

  // The input method's composition, as its preedit callbacks report it
  // (positions in characters): started, changed (`length` characters at
  // `first` replaced by `text`, the caret moved), caret moved, done.
  void preedit_started();
  void preedit_changed(int caret, int first, int length, std::u32string_view text);
  void preedit_caret_moved(int caret);
  void preedit_done();
  int preedit_caret() const { return caret_; }
  int preedit_length() const { return static_cast<int>(preedit_.size()); }

  // ModifiersListener
  void modifiers_changed(const zuda::keyboard::ModifiersChangedEvent& event) override;
  // InputMethodClient
  void input_method_opened(_XIM* method) override;
  void input_method_closed() override;

 private:
  void key_pressed(_XEvent& event);
  void key_released(_XEvent& event);
  void focus_changed(bool focused);
  // The text the input method looks up for a press; none when it types none.
  std::optional<std::string> looked_up_text(_XEvent& event);
  void insert_text(std::string_view text);
  void mark_preedit();
  // Asks the input method to end its composition; the text it commits, if any.
  std::string reset_context();
  // On the next turn, while a composition or a dropped one's marked text is
  // about: whether the handler handed over shows it.
  void check_composition_input_later();
  void check_composition_input();
  void place_spot();

  X11Session& session_;
  xcb_window_t window_;
  std::shared_ptr<WindowLifeline> lifeline_;
  _XIC* context_ = nullptr;
  bool focused_ = false;
  // Keys down now, by key code: a press of one of them is a repeat.
  std::bitset<256> down_;
  // A window starts with no modifier held, so a state notice that changes
  // none of them (a mouse button pressed or released) reports nothing.
  zuda::keyboard::ModifiersChangedEvent last_modifiers_{};
  std::optional<zuda::input::PlatformInputHandler> handler_;
  // The composition the input method draws through the window.
  std::u32string preedit_;
  int caret_ = 0;
  bool marked_ = false;
  // A composition was dropped while its input did not have the focus: that
  // input still marks its text.
  bool left_marked_ = false;
  bool input_check_pending_ = false;
  zuda::platform::DeferredSteps deferred_;
};

}  // namespace zuda_x11
