#pragma once

// InputMethod: the display's one connection to an input method (XIM), the
// program that composes text from keys: dead keys and compose sequences
// (Xlib's own method when no server runs), or whole scripts (a server named
// by XMODIFIERS).
//
// Making it sets the program's character type locale from the environment
// (text reaches the program in it, UTF-8 where the user has it) and the
// locale's modifiers from XMODIFIERS. The method itself opens later, at
// open_if_pending(): Xlib's own method reads the locale's compose table as it
// opens, some 15 ms with a UTF-8 locale, which the start of the program
// should not wait for. When no input method answers, or its server goes
// away, it waits for one to appear and reopens then. Each window is a client:
// it makes its input context once the method is open, and forgets it when
// the method closes (the context goes with it).
//
// Life cycle: the session holds it, on the connection's display; clients
// register for their lifetime. Threads: the main thread only.

#include <vector>

struct _XDisplay;
struct _XIM;

namespace zuda_x11 {

class InputMethodClient {
 public:
  // The method opened: make an input context with it.
  virtual void input_method_opened(_XIM* method) = 0;
  // The method closed; its contexts are gone with it.
  virtual void input_method_closed() = 0;

 protected:
  ~InputMethodClient() = default;
};

class InputMethod {
 public:
  explicit InputMethod(_XDisplay* display);
  ~InputMethod();
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  // None while no method is open.
  _XIM* method() const { return method_; }

  // Opens the method the first time it is called, when the locale has one;
  // does nothing after that.
  void open_if_pending();

  // A client hears of the method from now on; if one is open, at once.
  void add_client(InputMethodClient* client);
  void remove_client(InputMethodClient* client);

 private:
  void open();
  void wait_for_server();
  static void on_destroyed(_XIM* method, char* self, char* unused);
  static void on_instantiated(_XDisplay* display, char* self, char* unused);

  _XDisplay* display_;
  _XIM* method_ = nullptr;
  // Not opened yet, though the locale supports a method.
  bool pending_ = false;
  bool waiting_ = false;
  std::vector<InputMethodClient*> clients_;
};

}  // namespace zuda_x11
