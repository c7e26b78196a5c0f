#pragma once

// Font records: how a text style names a font. A `Font` is a description
// (family, features, fallbacks, weight, style), not a loaded font: the text
// system resolves it to a FontId and caches by it, so a Font is a map key,
// hashed and compared on every field.
//
//   FontWeight   the numeric weight, 400 normal, 700 bold
//   FontStyle    Normal, Italic or Oblique
//   FontFeatures OpenType feature settings ("calt" = 0, "ss01" = 1), one
//                immutable list shared by its copies; every default-made
//                FontFeatures shares one empty list
//   FontFallbacks families to try after the first, shared the same way
//
// Debug forms ("{:?}"): "FontWeight(400.0)", "Italic",
// "FontFeatures { calt: 0 }", "FontFallbacks([\"Noto Sans\"])", and the
// record form of a Font.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>  // std::hash, without the rest of <functional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "xstd/shared_string.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::font {

struct FontWeight {
  float value = 400.0f;

  // By bits, so a weight in a cache key always finds itself (NaN included)
  // and equal weights hash alike.
  friend bool operator==(FontWeight a, FontWeight b);
};

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };

class FontFeatures {
 public:
  // A feature tag and its value.
  using Setting = std::pair<xstd::SharedString, std::uint32_t>;

  // The one shared empty list.
  FontFeatures();
  explicit FontFeatures(std::vector<Setting> settings);

  // The shared list itself: copies of one FontFeatures return the same list.
  const std::vector<Setting>& settings() const { return *settings_; }

  friend bool operator==(const FontFeatures& a, const FontFeatures& b) {
    return a.settings_ == b.settings_ || *a.settings_ == *b.settings_;
  }

 private:
  std::shared_ptr<const std::vector<Setting>> settings_;
};

class FontFallbacks {
 public:
  explicit FontFallbacks(std::vector<xstd::SharedString> families)
      : families_(std::make_shared<const std::vector<xstd::SharedString>>(std::move(families))) {}

  const std::vector<xstd::SharedString>& families() const { return *families_; }

  friend bool operator==(const FontFallbacks& a, const FontFallbacks& b) {
    return a.families_ == b.families_ || *a.families_ == *b.families_;
  }

 private:
  std::shared_ptr<const std::vector<xstd::SharedString>> families_;
};

struct Font {
  xstd::SharedString family;  // a family name or an alias such as ".SystemUIFont"
  FontFeatures features;
  std::optional<FontFallbacks> fallbacks;  // carried and hashed; font resolution does not consult them
  FontWeight weight;
  FontStyle style = FontStyle::Normal;

  friend bool operator==(const Font&, const Font&) = default;
};

// Every field goes into the hash; the family as its text followed by 0xFF,
// the same whether the family is static or shared.
std::size_t hash_value(const Font& font);

}  // namespace zuda::font

template <>
struct std::hash<zuda::font::Font> {
  std::size_t operator()(const zuda::font::Font& font) const { return zuda::font::hash_value(font); }
};

template <>
struct fmt::formatter<zuda::font::FontWeight> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::font::FontWeight weight, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::font::FontStyle> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::font::FontStyle style, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::font::FontFeatures> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::font::FontFeatures& features, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::font::FontFallbacks> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::font::FontFallbacks& fallbacks, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::font::Font> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::font::Font& font, fmt::format_context& ctx) const;
};
