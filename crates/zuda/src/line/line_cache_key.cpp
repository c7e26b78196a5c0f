/*
 * Hashes and compares the keys that laid-out lines are cached under. A borrowed key views the
 * caller's text and lists; an owned key holds its own and takes over the hash already computed for
 * the borrowed one. The owned key can be viewed as a borrowed one again, so one equality serves
 * both forms.
 */
#include "zuda/line/line_cache_key.h"

#include <algorithm>
#include <bit>

#include "xstd/fx_hash.h"

namespace zuda::line {
namespace {

// The float's bits keep fractions apart: a cast to an integer would turn 1.25 and 1.5 into the
// same word.
std::uint64_t bits(geometry::Pixels value) { return std::bit_cast<std::uint32_t>(value.value); }

bool same_font_runs(std::span<const FontRange> a, std::span<const FontRange> b) { return std::ranges::equal(a, b); }

bool same_span_element_layouts(std::optional<std::span<const line::SpanElementLayout>> a,
                               std::optional<std::span<const line::SpanElementLayout>> b) {
  // No list and an empty list are different keys. Past this check, b holds a list whenever a does.
  if (a.has_value() != b.has_value()) return false;
  return !a || std::ranges::equal(*a, *b);
}

}  // namespace

// Goes on from a hasher that has already read the text. It is taken by value, so the caller can
// continue from the same text for another key. Whatever is hashed here must also be compared by
// operator==, or equal keys could hash differently.
std::uint64_t LineCacheKey::hash_after(xstd::FxHasher hasher) const {
  hasher.write_word(font_runs.size());
  for (const FontRange& run : font_runs) {
    hasher.write_word(run.len)
        .write_word(run.font_id.value)
        .write_word(bits(run.font_size))
        .write_word(bits(run.line_height));
  }
  hasher.write_word(span_element_layouts.has_value());
  if (span_element_layouts) {
    hasher.write_word(span_element_layouts->size());
    for (const line::SpanElementLayout& layout : *span_element_layouts) {
      const auto& bounds = layout.bounds;
      hasher.write_word(bits(bounds.origin.x))
          .write_word(bits(bounds.origin.y))
          .write_word(bits(bounds.size.width))
          .write_word(bits(bounds.size.height))
          .write_word(layout.utf8_ix);
    }
  }
  hasher.write_word(wrap_width.has_value());
  if (wrap_width) hasher.write_word(bits(*wrap_width));
  // The flag goes before the value, so a clamp of 0 writes 1, 0 and no clamp writes a single 0.
  hasher.write_word(line_clamp.has_value());
  if (line_clamp) hasher.write_word(*line_clamp);
  hasher.write_word(overflow_wrap.has_value());
  if (overflow_wrap) hasher.write_word(static_cast<std::uint64_t>(*overflow_wrap));
  hasher.write_word(settles_in_view);
  return hasher.finish();
}

bool operator==(const LineCacheKey& a, const LineCacheKey& b) {
  return a.text == b.text && same_font_runs(a.font_runs, b.font_runs) &&
         same_span_element_layouts(a.span_element_layouts, b.span_element_layouts) && a.wrap_width == b.wrap_width &&
         a.line_clamp == b.line_clamp && a.overflow_wrap == b.overflow_wrap && a.settles_in_view == b.settles_in_view;
}

// `text` must equal the text of `hashed.key`, as the hash is not computed again.
OwnedLineCacheKey::OwnedLineCacheKey(xstd::SharedString text, const HashedLineCacheKey& hashed)
    : text_(std::move(text)),
      wrap_width_(hashed.key.wrap_width),
      line_clamp_(hashed.key.line_clamp),
      overflow_wrap_(hashed.key.overflow_wrap),
      settles_in_view_(hashed.key.settles_in_view),
      hash_(hashed.hash) {
  const LineCacheKey& key = hashed.key;
  for (const FontRange& run : key.font_runs) font_runs_.push_back(run);
  if (key.span_element_layouts) {
    span_element_layouts_.emplace();
    for (const line::SpanElementLayout& layout : *key.span_element_layouts) span_element_layouts_->push_back(layout);
  }
}

// The returned key points into this one's members and must not outlive it.
LineCacheKey OwnedLineCacheKey::as_line_cache_key() const {
  LineCacheKey key{
      .text = text_.view(),
      .font_runs = {font_runs_.data(), font_runs_.size()},
      .wrap_width = wrap_width_,
      .line_clamp = line_clamp_,
      .overflow_wrap = overflow_wrap_,
      .settles_in_view = settles_in_view_,
  };
  if (span_element_layouts_)
    key.span_element_layouts.emplace(span_element_layouts_->data(), span_element_layouts_->size());
  return key;
}

}  // namespace zuda::line
