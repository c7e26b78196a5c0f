/*
 * Maps a prompt's label to a button kind, ignoring letter case: "OK" and "oK" both become
 * Kind::Ok.
 */
#include "zuda/windowing/prompt_button.h"

#include <string>

#include "detail/text.h"

namespace zuda::windowing {

PromptButton PromptButton::from(std::string_view label) {
  std::string lowered;
  for (std::size_t at = 0; at < label.size();) detail::append_utf8(lowered, detail::to_lowercase(detail::next_char(label, at)));
  if (lowered == "ok") return {Kind::Ok, "Ok"};
  if (lowered == "cancel") return {Kind::Cancel, "Cancel"};
  // Keeps the caller's own spelling, not the lowered copy.
  return {Kind::Other, xstd::SharedString(label)};
}

}  // namespace zuda::windowing
