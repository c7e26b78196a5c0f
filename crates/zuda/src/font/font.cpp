/*
 * Gives fonts their hash and debug text, and weights their equality. Weights are compared and
 * hashed through the same bit pattern, so equal weights feed the same word into a font's hash.
 * Feature lists sit behind shared pointers to constant data, and default-built features share one
 * empty list.
 */
#include "zuda/font/font.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include "util/debug_record.h"
#include "xstd/fx_hash.h"
#include "xstd/no_destroy.h"

namespace zuda::font {
namespace {

using SettingList = std::vector<FontFeatures::Setting>;

const std::shared_ptr<const SettingList>& empty_settings() {
  // Fonts in statics may still be copied while the process exits.
  static const xstd::NoDestroy<std::shared_ptr<const SettingList>> empty(std::make_shared<const SettingList>());
  return *empty;
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

}  // namespace

// Comparing bits makes 0.0 and -0.0 differ and lets a NaN equal itself, which keeps this an
// equivalence that hashing can rely on.
bool operator==(FontWeight a, FontWeight b) { return bits(a.value) == bits(b.value); }

// Copies the shared pointer, so a default-built value allocates no list of its own.
FontFeatures::FontFeatures() : settings_(empty_settings()) {}

FontFeatures::FontFeatures(std::vector<Setting> settings)
    : settings_(std::make_shared<const SettingList>(std::move(settings))) {}

std::size_t hash_value(const Font& font) {
  xstd::FxHasher hasher;
  hasher.write_text(font.family);
  const auto& settings = font.features.settings();
  // The count goes in ahead of the entries so that the end of this list can't be confused with the
  // fields that follow.
  hasher.write_word(settings.size());
  for (const auto& [tag, value] : settings) hasher.write_text(tag).write_word(value);
  // A missing fallback list writes 0 and an empty one writes 1 and then 0, so the two feed
  // different input to the hasher.
  hasher.write_word(font.fallbacks.has_value());
  if (font.fallbacks) {
    const auto& families = font.fallbacks->families();
    hasher.write_word(families.size());
    for (const auto& family : families) hasher.write_text(family);
  }
  hasher.write_word(bits(font.weight.value));
  hasher.write_word(static_cast<std::uint64_t>(font.style));
  return static_cast<std::size_t>(hasher.finish());
}

}  // namespace zuda::font

namespace {

using zuda::util::DebugRecord;
using zuda::util::FormatIterator;
using zuda::util::write_debug;
using zuda::util::write_text;

// Indexed by the numeric value of the style, so the order has to match the enumerators and a new
// style needs a name here.
constexpr std::string_view kFontStyleNames[] = {"Normal", "Italic", "Oblique"};

}  // namespace

FormatIterator fmt::formatter<zuda::font::FontWeight>::format(zuda::font::FontWeight weight,
                                                              fmt::format_context& ctx) const {
  auto out = write_text(ctx.out(), "FontWeight(");
  out = write_debug(out, weight.value);
  return write_text(out, ")");
}

FormatIterator fmt::formatter<zuda::font::FontStyle>::format(zuda::font::FontStyle style,
                                                             fmt::format_context& ctx) const {
  return write_text(ctx.out(), kFontStyleNames[static_cast<std::size_t>(style)]);
}

FormatIterator fmt::formatter<zuda::font::FontFeatures>::format(const zuda::font::FontFeatures& features,
                                                                fmt::format_context& ctx) const {
  DebugRecord record(ctx.out(), "FontFeatures");
  // Tags become the field names, in list order.
  for (const auto& [tag, value] : features.settings()) record.field(tag, value);
  return record.finish();
}

FormatIterator fmt::formatter<zuda::font::FontFallbacks>::format(const zuda::font::FontFallbacks& fallbacks,
                                                                 fmt::format_context& ctx) const {
  auto out = write_text(ctx.out(), "FontFallbacks(");
  out = write_debug(out, fallbacks.families());
  return write_text(out, ")");
}

FormatIterator fmt::formatter<zuda::font::Font>::format(const zuda::font::Font& font, fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "Font")
      .field("family", font.family)
      .field("features", font.features)
      .field("fallbacks", font.fallbacks)
      .field("weight", font.weight)
      .field("style", font.style)
      .finish();
}
