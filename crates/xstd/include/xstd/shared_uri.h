#pragma once

// SharedUri: the text of a URI (image sources), held like a SharedString so
// copies share the text. A distinct type keeps URIs from mixing with labels.
// "{}" writes the text unchanged.

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "xstd/shared_string.h"

namespace xstd {

class SharedUri {
 public:
  constexpr SharedUri() noexcept = default;
  consteval SharedUri(const char* literal) : text_(literal) {}
  SharedUri(std::string&& text) : text_(std::move(text)) {}
  explicit SharedUri(std::string_view text) : text_(text) {}
  explicit SharedUri(SharedString text) noexcept : text_(std::move(text)) {}

  constexpr std::string_view view() const noexcept { return text_.view(); }
  const SharedString& text() const noexcept { return text_; }

  friend bool operator==(const SharedUri&, const SharedUri&) noexcept = default;
  friend std::strong_ordering operator<=>(const SharedUri&, const SharedUri&) noexcept = default;

 private:
  SharedString text_;
};

}  // namespace xstd

template <>
struct std::hash<xstd::SharedUri> {
  std::size_t operator()(const xstd::SharedUri& uri) const noexcept { return xstd::TextHash{}(uri.view()); }
};

template <>
struct fmt::formatter<xstd::SharedUri> {
  // Like SharedString's display form, every option is accepted and ignored.
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  fmt::format_context::iterator format(const xstd::SharedUri& uri, fmt::format_context& ctx) const {
    auto out = ctx.out();
    for (char c : uri.view()) *out++ = c;
    return out;
  }
};
