#pragma once

// SharedString: the immutable text of labels, menu items, element ids, theme
// names and most other texts the interface shows. It wraps one ArcCow, so
// copies never copy text: a literal stays a view of the literal, anything
// else lives in one counted block that copies share.
//
//   SharedString title = "Settings";              // static, no allocation
//   SharedString name = std::move(owned_string);  // copied into a block once
//   SharedString copy = name;                     // counts, shares the block
//
// Equality, ordering and hashing depend on the text alone, never on the form
// that holds it, and a SharedString compares with any plain text. Keyed maps
// are searched with a std::string_view:
//
//   std::unordered_map<SharedString, V, xstd::TextHash, std::equal_to<>>
//   std::map<SharedString, V, std::less<>>
//
// "{}" writes the text unchanged (width, fill and precision are ignored);
// "{:?}" writes it as a quoted literal with escapes.

#include <compare>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include "xstd/arc_cow.h"
#include "xstd/fx_hash.h"

namespace xstd {

class SharedString;

// Anything that reads as text, other than a SharedString itself.
template <typename T>
concept PlainText = std::convertible_to<const T&, std::string_view> &&
                    !std::same_as<std::remove_cvref_t<T>, SharedString>;

class SharedString {
 public:
  // The empty static text.
  constexpr SharedString() noexcept = default;

  // A string literal (or other constant text): the static form, no copy.
  // Only constant expressions qualify, so a pointer to a temporary buffer
  // never slips in as static text; copy run-time text with the
  // std::string_view constructor.
  consteval SharedString(const char* literal) : text_(ArcCow::from_static(literal)) {}

  // Text that the caller promises lives for the whole run: the static form.
  static constexpr SharedString from_static(std::string_view text) noexcept {
    return SharedString(ArcCow::from_static(text));
  }

  // Consumes an owned string: its bytes are copied into a new shared block
  // and its buffer is released.
  SharedString(std::string&& text);
  // Copies the text into a new shared block.
  explicit SharedString(std::string_view text) : text_(TextBlock(text)) {}
  explicit SharedString(TextBlock block) noexcept : text_(std::move(block)) {}
  explicit constexpr SharedString(ArcCow text) noexcept : text_(std::move(text)) {}

  constexpr std::string_view view() const noexcept { return text_.view(); }
  constexpr operator std::string_view() const noexcept { return text_.view(); }
  constexpr const char* data() const noexcept { return text_.data(); }
  constexpr std::size_t size() const noexcept { return text_.size(); }
  constexpr bool empty() const noexcept { return text_.size() == 0; }
  constexpr bool is_shared() const noexcept { return text_.is_shared(); }
  const ArcCow& arc_cow() const noexcept { return text_; }

  // A new owned copy of the text.
  std::string to_string() const { return std::string(view()); }
  // The shared form hands its block over; the static form is copied.
  TextBlock into_text_block() && { return std::move(text_).into_text_block(); }

  friend constexpr bool operator==(const SharedString& a, const SharedString& b) noexcept {
    return a.view() == b.view();
  }
  friend constexpr std::strong_ordering operator<=>(const SharedString& a, const SharedString& b) noexcept {
    return a.view() <=> b.view();
  }
  template <PlainText Text>
  friend constexpr bool operator==(const SharedString& a, const Text& b) noexcept {
    return a.view() == std::string_view(b);
  }
  template <PlainText Text>
  friend constexpr std::strong_ordering operator<=>(const SharedString& a, const Text& b) noexcept {
    return a.view() <=> std::string_view(b);
  }

 private:
  ArcCow text_;
};

// The consuming conversion of owned strings, for generic code that takes
// anything with an `into_shared_string`.
inline SharedString into_shared_string(std::string&& text) { return SharedString(std::move(text)); }

template <typename T>
concept IntoSharedString = requires(T value) {
  { into_shared_string(std::move(value)) } -> std::same_as<SharedString>;
};

// The text as a quoted literal: `quote` (an ASCII character), the text with
// that quote, backslashes and control characters escaped, `quote`.
std::string debug_quoted(std::string_view text, char quote = '"');

}  // namespace xstd

template <>
struct std::hash<xstd::SharedString> : xstd::TextHash {};

template <>
struct fmt::formatter<xstd::SharedString> {
  bool debug = false;

  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    for (; it != ctx.end() && *it != '}'; ++it) {
      if (*it == '?') debug = true;
    }
    return it;
  }
  fmt::format_context::iterator format(const xstd::SharedString& text, fmt::format_context& ctx) const;
};
