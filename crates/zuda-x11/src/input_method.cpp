/*
 * Keeps one XIM handle going across restarts of its server and tells the registered clients when
 * it opens or closes. The constructor sets the locale and its modifiers, which must precede
 * XOpenIM, and open_if_pending() makes the first attempt. A failed open or a destroyed method
 * leads to wait_for_server(), whose callback on_instantiated() calls open() again. Both static
 * callbacks get the object back from a raw pointer, so it must stay at one address.
 */
#include "input_method.h"

#include <algorithm>
#include <clocale>
#include <utility>

#include "xlog/xlog.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {

InputMethod::InputMethod(Display* display) : display_(display) {
  if (std::setlocale(LC_CTYPE, "") == nullptr) XLOG_WARN("the character type locale of the environment is unknown");
  if (XSupportsLocale() != True) {
    XLOG_WARN("Xlib does not support the locale {}; keys are typed without an input method",
              std::setlocale(LC_CTYPE, nullptr));
    return;
  }
  XSetLocaleModifiers("");
  pending_ = true;
}

InputMethod::~InputMethod() {
  // Xlib holds this object's address with the callback; left registered, it could be called on a
  // destroyed object.
  if (waiting_) {
    XUnregisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, &InputMethod::on_instantiated,
                                     reinterpret_cast<XPointer>(this));
  }
  if (method_ != nullptr) XCloseIM(method_);
}

void InputMethod::open_if_pending() {
  if (!std::exchange(pending_, false)) return;
  open();
}

void InputMethod::open() {
  method_ = XOpenIM(display_, nullptr, nullptr, nullptr);
  if (method_ == nullptr) {
    wait_for_server();
    return;
  }
  XIMCallback destroyed{reinterpret_cast<XPointer>(this), reinterpret_cast<XIMProc>(&InputMethod::on_destroyed)};
  XSetIMValues(method_, XNDestroyCallback, &destroyed, nullptr);
  // A copy, so that a client which adds or removes clients while it is told does not invalidate
  // the loop.
  for (InputMethodClient* client : std::vector(clients_)) client->input_method_opened(method_);
}

void InputMethod::wait_for_server() {
  if (waiting_) return;
  waiting_ = XRegisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, &InputMethod::on_instantiated,
                                            reinterpret_cast<XPointer>(this)) == True;
}

void InputMethod::add_client(InputMethodClient* client) {
  clients_.push_back(client);
  if (method_ != nullptr) client->input_method_opened(method_);
}

void InputMethod::remove_client(InputMethodClient* client) { std::erase(clients_, client); }

void InputMethod::on_destroyed(XIM /*method*/, XPointer self, XPointer /*unused*/) {
  auto* input_method = reinterpret_cast<InputMethod*>(self);
  XLOG_INFO("the input method went away; waiting for it to come back");
  // Xlib frees a destroyed method itself, so the pointer is dropped here and the destructor does
  // not close it.
  input_method->method_ = nullptr;
  for (InputMethodClient* client : std::vector(input_method->clients_)) client->input_method_closed();
  input_method->wait_for_server();
}

void InputMethod::on_instantiated(Display* /*display*/, XPointer self, XPointer /*unused*/) {
  auto* input_method = reinterpret_cast<InputMethod*>(self);
  if (input_method->method_ != nullptr) return;
  XUnregisterIMInstantiateCallback(input_method->display_, nullptr, nullptr, nullptr, &InputMethod::on_instantiated,
                                   self);
  // Cleared before open(): if that fails, wait_for_server() would otherwise return early and
  // register no callback.
  input_method->waiting_ = false;
  input_method->open();
}

}  // namespace zuda_x11
