#pragma once

// Field forms shared by the records' debug forms: an optional prints as
// Some(value) or None, texts quoted and cut to their first 96 characters
// (a system prompt, an id a server sent), enumerations by name; a thread's
// settings in one form for both kinds of thread.

#include <optional>
#include <type_traits>

#include <fmt/core.h>

#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xstd/shared_string.h"
#include "xstd/truncate.h"

namespace lomira_ai_chat::xmodels::detail {

template <typename T>
struct Shown {
  const std::optional<T>& value;
};
template <typename T>
Shown<T> shown(const std::optional<T>& value) {
  return {value};
}

// The eleven settings as "name: value" pairs in their declared order, the
// part a stored and an unsaved thread's debug forms share.
fmt::format_context::iterator format_settings_fields(const TransientThread& settings, fmt::format_context& ctx);

}  // namespace lomira_ai_chat::xmodels::detail

template <typename T>
struct fmt::formatter<lomira_ai_chat::xmodels::detail::Shown<T>> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  fmt::format_context::iterator format(const lomira_ai_chat::xmodels::detail::Shown<T>& shown,
                                       fmt::format_context& ctx) const {
    if (!shown.value) return fmt::format_to(ctx.out(), "None");
    if constexpr (std::is_same_v<T, xstd::SharedString>) {
      return fmt::format_to(ctx.out(), "Some({})", xstd::debug_quoted(xstd::debug_text(*shown.value)));
    } else if constexpr (std::is_enum_v<T>) {
      return fmt::format_to(ctx.out(), "Some({:?})", *shown.value);
    } else {
      return fmt::format_to(ctx.out(), "Some({})", *shown.value);
    }
  }
};
