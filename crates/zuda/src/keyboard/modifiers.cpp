/*
 * Formats the five modifier flags as debug text; doubled braces in the format print as single
 * ones.
 */
#include "zuda/keyboard/modifiers.h"

#include <fmt/format.h>

namespace zuda::keyboard {

std::string Modifiers::debug_text() const {
  return fmt::format("Modifiers {{ control: {}, alt: {}, shift: {}, platform: {}, function: {} }}", control, alt,
                     shift, platform, function);
}

}  // namespace zuda::keyboard
