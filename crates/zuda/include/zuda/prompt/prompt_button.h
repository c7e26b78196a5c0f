#pragma once

// What a prompt asks with: how serious it is, its answers, and the event a
// prompt view emits when one is chosen. The window, the platform's own
// prompts and the prompt views all speak these.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xstd/shared_string.h"

namespace zuda::prompt {

// How serious the question is; passed unchanged to whoever shows it.
enum class PromptLevel : std::uint8_t { Info, Warning, Critical };

// One answer. A label that reads "ok" or "cancel" in any case is the
// standard answer of that kind, shown as "Ok" or "Cancel"; any other label
// is shown as it was given.
struct PromptButton {
  enum class Kind : std::uint8_t { Ok, Cancel, Other };

  static PromptButton from(std::string_view label);

  Kind kind = Kind::Other;
  xstd::SharedString label;

  friend bool operator==(const PromptButton&, const PromptButton&) = default;
};

// Emitted by a prompt view when an answer is chosen: its position among the answers.
struct PromptResponse {
  std::size_t index = 0;
};

}  // namespace zuda::prompt
