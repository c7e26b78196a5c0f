#pragma once

// Input as a user would give it, injected into the process's private X server
// through the XTest extension, on a connection of its own. Each call returns
// once the server has taken the input.
//
//   XTestInput input;
//   input.move_pointer(120, 80);   // root coordinates
//   input.click(1);                // the left button

#include <memory>
#include <string_view>

namespace zuda_x11::testing {

class XTestInput {
 public:
  // Stops the program when the server lacks XTest.
  XTestInput();
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  void move_pointer(int x, int y);
  void press_button(unsigned button);
  void release_button(unsigned button);
  void click(unsigned button);
  // `key` names a key sym ("Return", "a", "Control_L").
  void press_key(std::string_view key);
  void release_key(std::string_view key);
  void type_key(std::string_view key);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace zuda_x11::testing
