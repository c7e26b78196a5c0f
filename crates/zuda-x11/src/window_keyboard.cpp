#include "window_keyboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "x11_session.h"
#include "xstd/string_utf.h"
#include "xstd/utf8.h"
#include "zuda/keyboard/key_event.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zuda_x11 {
namespace {

using zuda::platform::with_input_handler;

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) xstd::utf8::append(out, c);
  return out;
}

// The characters of an input method's text: wide characters, or multibyte
// text in the locale's encoding.
std::u32string characters_of(const XIMText& text) {
  std::u32string characters;
  if (text.encoding_is_wchar == True) {
    if (text.string.wide_char == nullptr) return characters;
    for (unsigned short i = 0; i < text.length; ++i) characters += static_cast<char32_t>(text.string.wide_char[i]);
    return characters;
  }
  if (text.string.multi_byte == nullptr) return characters;
  std::mbstate_t state{};
  const char* next = text.string.multi_byte;
  std::size_t left = std::strlen(next);
  // `length` counts characters; the bytes end there or at their terminator.
  while (left > 0 && characters.size() < text.length) {
    wchar_t c = 0;
    const std::size_t used = std::mbrtowc(&c, next, left, &state);
    if (used == 0 || used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) break;
    characters += static_cast<char32_t>(c);
    next += used;
    left -= used;
  }
  return characters;
}

// The style to ask for: the composition drawn through the window when the
// method offers it, else drawn by the method at a spot, else anywhere.
std::optional<XIMStyle> choose_style(XIM method) {
  XIMStyles* offered = nullptr;
  if (XGetIMValues(method, XNQueryInputStyle, &offered, nullptr) != nullptr || offered == nullptr) return std::nullopt;
  const std::vector<XIMStyle> styles(offered->supported_styles, offered->supported_styles + offered->count_styles);
  XFree(offered);
  for (const XIMStyle wanted : {XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditPosition | XIMStatusNothing,
                                XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone}) {
    if (std::ranges::find(styles, wanted) != styles.end()) return wanted;
  }
  return std::nullopt;
}

WindowKeyboard& owner(XPointer client) { return *reinterpret_cast<WindowKeyboard*>(client); }

}  // namespace

namespace xim_preedit {

int start(XIC /*context*/, XPointer client, XPointer /*data*/) {
  owner(client).preedit_started();
  return -1;  // no limit on its length
}

void done(XIM /*context*/, XPointer client, XPointer /*data*/) { owner(client).preedit_done(); }

void draw(XIM /*context*/, XPointer client, XPointer data) {
  const auto& call = *reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data);
  WindowKeyboard& keyboard = owner(client);
  if (call.text != nullptr && call.text->string.multi_byte == nullptr) {
    // Only the looks of the text changed.
    keyboard.preedit_caret_moved(call.caret);
    return;
  }
  const std::u32string text = call.text != nullptr ? characters_of(*call.text) : std::u32string();
  keyboard.preedit_changed(call.caret, call.chg_first, call.chg_length, text);
}

void caret(XIM /*context*/, XPointer client, XPointer data) {
  auto& call = *reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
  WindowKeyboard& keyboard = owner(client);
  int position = keyboard.preedit_caret();
  switch (call.direction) {
    case XIMAbsolutePosition: position = call.position; break;
    case XIMForwardChar: ++position; break;
    case XIMBackwardChar: --position; break;
    case XIMLineStart: position = 0; break;
    case XIMLineEnd: position = keyboard.preedit_length(); break;
    default: break;
  }
  keyboard.preedit_caret_moved(position);
  call.position = keyboard.preedit_caret();
}

}  // namespace xim_preedit

WindowKeyboard::WindowKeyboard(X11Session& session, xcb_window_t window, std::shared_ptr<WindowLifeline> lifeline)
    : session_(session), window_(window), lifeline_(std::move(lifeline)), deferred_(session.foreground()) {
  session_.input_method().add_client(this);
}

WindowKeyboard::~WindowKeyboard() {
  session_.keyboard().clear_focus(this);
  session_.input_method().remove_client(this);
  if (context_ != nullptr) XDestroyIC(context_);
}

void WindowKeyboard::input_method_opened(XIM method) {
  if (context_ != nullptr) return;
  const std::optional<XIMStyle> style = choose_style(method);
  if (!style) return;
  const auto window = static_cast<Window>(window_);
  if ((*style & XIMPreeditCallbacks) != 0) {
    XICCallback start{reinterpret_cast<XPointer>(this), &xim_preedit::start};
    XIMCallback done{reinterpret_cast<XPointer>(this), &xim_preedit::done};
    XIMCallback draw{reinterpret_cast<XPointer>(this), &xim_preedit::draw};
    XIMCallback caret{reinterpret_cast<XPointer>(this), &xim_preedit::caret};
    XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done,
                                                XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret, nullptr);
    context_ = XCreateIC(method, XNInputStyle, *style, XNClientWindow, window, XNFocusWindow, window,
                         XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
  } else {
    context_ = XCreateIC(method, XNInputStyle, *style, XNClientWindow, window, XNFocusWindow, window, nullptr);
  }
  if (context_ == nullptr) return;
  // Ending a composition keeps the method's mode; methods that do not know
  // the setting keep theirs.
  XSetICValues(context_, XNResetState, XIMPreserveState, nullptr);
  // The window hears what the method needs to see.
  unsigned long filtered = 0;
  XGetICValues(context_, XNFilterEvents, &filtered, nullptr);
  xcb_connection_t* xcb = session_.connection().xcb();
  if (xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window_), nullptr)) {
    const std::uint32_t mask = attributes->your_event_mask | static_cast<std::uint32_t>(filtered);
    std::free(attributes);
    xcb_change_window_attributes(xcb, window_, XCB_CW_EVENT_MASK, &mask);
  }
  if (focused_) XSetICFocus(context_);
}

void WindowKeyboard::input_method_closed() {
  // The method destroyed its contexts as it went; what it was composing
  // stays as typed.
  context_ = nullptr;
  preedit_done();
}

bool WindowKeyboard::handle(XEvent& event) {
  switch (event.type) {
    case KeyPress:
      key_pressed(event);
      return true;
    case KeyRelease:
      key_released(event);
      return true;
    case FocusIn:
    case FocusOut:
      if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer) {
        focus_changed(event.type == FocusIn);
      }
      return false;
    default:
      return false;
  }
}

void WindowKeyboard::focus_changed(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (focused) {
    session_.keyboard().set_focus(this);
    if (context_ != nullptr) XSetICFocus(context_);
  } else {
    session_.keyboard().clear_focus(this);
    if (context_ != nullptr) XUnsetICFocus(context_);
    // Their releases go to the window that has the focus now.
    down_.reset();
  }
}

std::optional<std::string> WindowKeyboard::looked_up_text(XEvent& event) {
  if (context_ == nullptr) return std::nullopt;
  std::vector<char> text(64);
  KeySym sym = 0;
  Status status = 0;
  int length = Xutf8LookupString(context_, &event.xkey, text.data(), static_cast<int>(text.size()), &sym, &status);
  if (status == XBufferOverflow) {
    text.resize(static_cast<std::size_t>(length) + 1);
    length = Xutf8LookupString(context_, &event.xkey, text.data(), static_cast<int>(text.size()), &sym, &status);
  }
  if ((status != XLookupChars && status != XLookupBoth) || length <= 0) return std::nullopt;
  return std::string(text.data(), static_cast<std::size_t>(length));
}

void WindowKeyboard::key_pressed(XEvent& event) {
  const std::uint32_t keycode = event.xkey.keycode;
  std::optional<std::string> text = looked_up_text(event);
  if (keycode == 0) {
    // Text the input method composed, with no key of its own.
    if (text) insert_text(*text);
    return;
  }
  const std::optional<zuda::keyboard::Keystroke> keystroke = session_.keyboard().translate(keycode);
  if (!keystroke) return;
  const bool held = keycode < down_.size() && down_.test(keycode);
  if (keycode < down_.size()) down_.set(keycode);
  // Keys that type nothing (control and Super held, named keys) carry no
  // text, whatever the input method looks up for them. Without an input
  // method the key types its own text.
  std::string typed;
  if (keystroke->key_text) {
    if (!text && context_ == nullptr) text = keystroke->key_text;
    if (text) typed = *std::move(text);
  }
  const bool types = zuda::keyboard::types_text(typed);
  const InputDelivered delivered =
      deliver_input(lifeline_, zuda::keyboard::KeyDownEvent{*keystroke, held, std::move(typed)});
  // A binding may close the window: then this keyboard is gone too.
  if (!delivered.window_alive) return;
  // The window typed the text, in the same dispatch: it takes the place of
  // the marked composition, as text committed here does.
  if (types && delivered.answer && !delivered.answer->propagate) marked_ = false;
}

void WindowKeyboard::key_released(XEvent& event) {
  const std::uint32_t keycode = event.xkey.keycode;
  if (keycode == 0) return;
  if (keycode < down_.size()) down_.reset(keycode);
  if (std::optional<zuda::keyboard::Keystroke> keystroke = session_.keyboard().translate(keycode)) {
    deliver_input(lifeline_, zuda::keyboard::KeyUpEvent{*std::move(keystroke)});
  }
}

void WindowKeyboard::modifiers_changed(const zuda::keyboard::ModifiersChangedEvent& event) {
  if (last_modifiers_ == event) return;
  last_modifiers_ = event;
  deliver_input(lifeline_, event);
}

void WindowKeyboard::set_input_handler(zuda::input::PlatformInputHandler handler) {
  handler_ = std::move(handler);
  check_composition_input_later();
}

std::optional<zuda::input::PlatformInputHandler> WindowKeyboard::take_input_handler() {
  // Taken for a frame, which may hand over another input's handler, or none.
  check_composition_input_later();
  return std::exchange(handler_, std::nullopt);
}

void WindowKeyboard::end_composition() {
  if (!marked_) return;
  const std::string committed = reset_context();
  // Not every method reports the end through the preedit callbacks.
  preedit_.clear();
  caret_ = 0;
  insert_text(committed);
  // What the method did not commit stays as typed.
  preedit_done();
}

std::string WindowKeyboard::reset_context() {
  if (context_ == nullptr) return {};
  char* committed = Xutf8ResetIC(context_);
  if (committed == nullptr) return {};
  std::string text(committed);
  XFree(committed);
  return text;
}

void WindowKeyboard::check_composition_input_later() {
  if (!marked_ && !left_marked_) return;
  if (std::exchange(input_check_pending_, true)) return;
  // Asked outside the frame that handed the handler over.
  deferred_.defer([this] {
    input_check_pending_ = false;
    check_composition_input();
  });
}

void WindowKeyboard::check_composition_input() {
  const bool shows_marked = with_input_handler(handler_, [](zuda::input::PlatformInputHandler& handler) {
                              return handler.marked_text_range().has_value();
                            }).value_or(false);
  if (marked_ && !shows_marked) {
    // The input that shows the composition lost the focus: it keeps the
    // text, and the method forgets it, or it would go on into this input.
    marked_ = false;
    left_marked_ = true;
    preedit_.clear();
    caret_ = 0;
    reset_context();
    return;
  }
  if (left_marked_ && !marked_ && shows_marked) {
    // The input that kept a dropped composition has the focus again.
    left_marked_ = false;
    with_input_handler(handler_, [](zuda::input::PlatformInputHandler& handler) { handler.unmark_text(); });
  }
}

void WindowKeyboard::insert_text(std::string_view text) {
  if (!zuda::keyboard::types_text(text)) return;
  // Committed text takes the place of the marked composition.
  marked_ = false;
  with_input_handler(handler_, [&](zuda::input::PlatformInputHandler& handler) {
    handler.replace_text_in_range(std::nullopt, text);
  });
}

void WindowKeyboard::preedit_started() {
  preedit_.clear();
  caret_ = 0;
}

void WindowKeyboard::preedit_changed(int caret, int first, int length, std::u32string_view text) {
  const auto size = static_cast<int>(preedit_.size());
  first = std::clamp(first, 0, size);
  length = std::clamp(length, 0, size - first);
  preedit_.replace(static_cast<std::size_t>(first), static_cast<std::size_t>(length), text);
  caret_ = std::clamp(caret, 0, static_cast<int>(preedit_.size()));
  mark_preedit();
}

void WindowKeyboard::preedit_caret_moved(int caret) {
  caret_ = std::clamp(caret, 0, static_cast<int>(preedit_.size()));
  mark_preedit();
}

void WindowKeyboard::preedit_done() {
  preedit_.clear();
  caret_ = 0;
  if (!std::exchange(marked_, false)) return;
  with_input_handler(handler_, [](zuda::input::PlatformInputHandler& handler) { handler.unmark_text(); });
}

void WindowKeyboard::mark_preedit() {
  if (preedit_.empty()) {
    // The composition was erased: so is its marked text.
    if (!std::exchange(marked_, false)) return;
    with_input_handler(handler_, [](zuda::input::PlatformInputHandler& handler) {
      handler.replace_text_in_range(std::nullopt, "");
    });
    return;
  }
  const std::string text = utf8(preedit_);
  const std::size_t caret_bytes =
      utf8(std::u32string_view(preedit_).substr(0, static_cast<std::size_t>(caret_))).size();
  const std::size_t caret = xstd::utf16_range_from_utf8_range(text, {caret_bytes, caret_bytes}).start;
  marked_ = true;
  with_input_handler(handler_, [&](zuda::input::PlatformInputHandler& handler) {
    handler.replace_and_mark_text_in_range(std::nullopt, text, xstd::Range{caret, caret});
  });
}

void WindowKeyboard::update_ime_position() {
  deferred_.defer([this] { place_spot(); });
}

void WindowKeyboard::place_spot() {
  const auto caret = with_input_handler(handler_, [](zuda::input::PlatformInputHandler& handler) {
    std::optional<geometry::Bounds<geometry::Pixels>> bounds;
    if (const auto selection = handler.selected_text_range(false)) bounds = handler.bounds_for_range(selection->range);
    return bounds;
  });
  if (!caret || !*caret || context_ == nullptr) return;
  const float scale = session_.scale_factor();
  const geometry::Bounds<geometry::Pixels>& bounds = **caret;
  // The spot is where the composition's baseline starts: under the caret.
  XPoint spot{static_cast<short>(bounds.origin.x.value * scale),
              static_cast<short>((bounds.origin.y.value + bounds.size.height.value) * scale)};
  XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(context_, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
  session_.connection().flush();
}

}  // namespace zuda_x11
