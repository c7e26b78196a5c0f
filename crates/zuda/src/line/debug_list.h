#pragma once

// DebugList: a borrowed list written in its debug form, "[a, b]", each item
// through its own "{:?}". For the line records' debug forms and log lines.

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include <fmt/core.h>

#include "xstd/shared_string.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::line::detail {

template <typename T>
struct DebugList {
  std::span<const T> items;
};

// A text written as a quoted literal with escapes.
struct DebugText {
  std::string_view text;
};

template <typename Container>
auto debug_list(const Container& items) {
  using Item = std::remove_cvref_t<decltype(*items.data())>;
  return DebugList<Item>{std::span<const Item>(items.data(), items.size())};
}

}  // namespace zuda::line::detail

template <typename T>
struct fmt::formatter<zuda::line::detail::DebugList<T>> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::detail::DebugList<T>& list, fmt::format_context& ctx) const {
    auto out = fmt::format_to(ctx.out(), "[");
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      if (i > 0) out = fmt::format_to(out, ", ");
      out = fmt::format_to(out, "{:?}", list.items[i]);
    }
    return fmt::format_to(out, "]");
  }
};

template <>
struct fmt::formatter<zuda::line::detail::DebugText> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::line::detail::DebugText text, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", xstd::debug_quoted(text.text));
  }
};
