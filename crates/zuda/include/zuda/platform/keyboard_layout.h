#pragma once

#include <string>

namespace zuda::platform {

// A snapshot of the keyboard layout in use when it was asked for.
class PlatformKeyboardLayout {
 public:
  virtual ~PlatformKeyboardLayout() = default;
  // The system's identifier of the layout.
  virtual std::string id() const = 0;
  // Its name as the user knows it.
  virtual std::string name() const = 0;
};

}  // namespace zuda::platform
