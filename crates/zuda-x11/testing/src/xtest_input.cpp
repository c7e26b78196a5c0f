/*
 * Drives the pointer and keyboard of the test X server through the XTest extension, over an Xlib
 * connection of its own. The constructor checks both the connection and the extension, and the
 * other methods use the display without checking again. Each fake event is followed by XSync, so
 * the server has processed it by the time the call returns; a client under test still has to read
 * the events it caused.
 */
#include "zuda_x11/testing/xtest_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>

#include "xlog/fatal.h"
#include "zuda_x11/testing/x_server.h"

namespace zuda_x11::testing {

struct XTestInput::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

XTestInput::XTestInput() : connection_(std::make_unique<Connection>()) {
  connection_->display = XOpenDisplay(x_server().display_name().c_str());
  if (connection_->display == nullptr) xlog::fatal("XTest input cannot connect to the X server");
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XTestQueryExtension(connection_->display, &event_base, &error_base, &major, &minor) != True) {
    xlog::fatal("the X server has no XTest extension");
  }
}

XTestInput::~XTestInput() = default;

void XTestInput::move_pointer(int x, int y) {
  // Screen -1 means the screen the pointer is on, and x and y are absolute positions there.
  XTestFakeMotionEvent(connection_->display, -1, x, y, CurrentTime);
  XSync(connection_->display, False);
}

void XTestInput::press_button(unsigned button) {
  XTestFakeButtonEvent(connection_->display, button, True, CurrentTime);
  XSync(connection_->display, False);
}

void XTestInput::release_button(unsigned button) {
  XTestFakeButtonEvent(connection_->display, button, False, CurrentTime);
  XSync(connection_->display, False);
}

void XTestInput::click(unsigned button) {
  press_button(button);
  release_button(button);
}

namespace {

KeyCode key_code(Display* display, std::string_view key) {
  const KeySym sym = XStringToKeysym(std::string(key).c_str());
  // Takes keysym names such as "Return", not text. An unknown name and a keysym without a key both
  // end as 0, hence one check. Modifiers are ignored: a capital letter needs Shift pressed
  // separately.
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (code == 0) xlog::fatal("no key on the test keyboard types " + std::string(key));
  return code;
}

}  // namespace

void XTestInput::press_key(std::string_view key) {
  XTestFakeKeyEvent(connection_->display, key_code(connection_->display, key), True, CurrentTime);
  XSync(connection_->display, False);
}

void XTestInput::release_key(std::string_view key) {
  XTestFakeKeyEvent(connection_->display, key_code(connection_->display, key), False, CurrentTime);
  XSync(connection_->display, False);
}

void XTestInput::type_key(std::string_view key) {
  press_key(key);
  release_key(key);
}

}  // namespace zuda_x11::testing
