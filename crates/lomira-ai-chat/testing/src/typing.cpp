/*
 * Turns characters into key presses sent through XTest, holding a modifier down around the key it
 * applies to.
 */
#include "lomira_ai_chat/testing/typing.h"

#include <cctype>
#include <string>

#include "xlog/fatal.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::testing {

void type_ctrl(std::string_view key) {
  zuda_x11::testing::XTestInput input;
  input.press_key("Control_L");
  input.type_key(key);
  input.release_key("Control_L");
}

void type_text(std::string_view text) {
  struct Key {
    std::string sym;
    bool shift = false;
  };
  // The cast keeps bytes above 127 from reaching the cctype functions as negative values, which is
  // undefined. A character without a case here ends the test at once rather than being left out.
  const auto key_of = [](char c) -> Key {
    const auto byte = static_cast<unsigned char>(c);
    if (std::islower(byte) != 0 || std::isdigit(byte) != 0) return {std::string(1, c)};
    if (std::isupper(byte) != 0) return {std::string(1, c), true};
    switch (c) {
      case ' ': return {"space"};
      case '.': return {"period"};
      case ',': return {"comma"};
      case '-': return {"minus"};
      case '\'': return {"apostrophe"};
      case '?': return {"question", true};
      case '!': return {"exclam", true};
      case ':': return {"colon", true};
      default: xlog::fatal(std::string("type_text cannot type '") + c + "'");
    }
  };
  zuda_x11::testing::XTestInput input;
  for (const char c : text) {
    const Key key = key_of(c);
    // Shift goes down and up for each key by itself, so "Hi!" holds it for the H and again for the
    // exclamation mark, but not for the i.
    if (key.shift) input.press_key("Shift_L");
    input.type_key(key.sym);
    if (key.shift) input.release_key("Shift_L");
  }
}

}  // namespace lomira_ai_chat::testing
