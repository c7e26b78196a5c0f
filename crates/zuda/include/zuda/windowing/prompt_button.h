#pragma once

// What a prompt asks with: how serious it is and its answers. The window,
// the platform's own prompts and the prompt views all speak these (a prompt
// view answers with prompt::PromptResponse, prompt/prompt_handle.h).

#include <cstdint>
#include <string_view>

#include "xstd/shared_string.h"

namespace zuda::windowing {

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

}  // namespace zuda::windowing
