#pragma once

// The key of the line layout cache: everything that decides how a hard line
// is shaped and wrapped. A look-up builds the borrowed LineCacheKey over the
// caller's own text, runs and inline elements; the cache keeps an
// OwnedLineCacheKey, made only on a miss. Both hash and compare through the
// borrowed view (`as_line_cache_key`), so a hit allocates nothing. An owned
// key keeps its hash, and a key is equal to itself without comparing: a
// frame that replays its lines carries each owned key into the next frame's
// table without reading its text again.
//
// Floats (sizes, widths, bounds) compare as numbers; they hash by their bits.
//
// A miss looks in both frames' tables, makes an owned key and looks for the
// line shaped for another width: every one of those hashes starts from the
// text's, so the text of a line megabytes long is read once
// (HashedLineCacheKey, `hash_after`).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "xstd/fx_hash.h"
#include "xstd/shared_string.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/line/font_range.h"
#include "zuda/style/text_style.h"
#include "zuda/util/debug_formatter.h"
#include "zuda/util/small_vec.h"

namespace zuda::line {

struct LineCacheKey {
  std::string_view text;  // the hard line's text
  std::span<const FontRange> font_runs;
  std::optional<std::span<const line::SpanElementLayout>> span_element_layouts{};
  std::optional<geometry::Pixels> wrap_width{};
  std::optional<std::size_t> line_clamp{};
  std::optional<style::OverflowWrap> overflow_wrap{};
  // The caller settles the rows it shows (LineBoxStateCache::settle_to): a
  // long line may then be laid out only as far down as it is looked at.
  bool settles_in_view = false;

  const LineCacheKey& as_line_cache_key() const { return *this; }

  // The hasher that has read the key's text, which `hash_after` goes on from.
  xstd::FxHasher text_hasher() const { return xstd::FxHasher().write_text(text); }
  // The key's hash from `text_hasher`: the same as hash().
  std::uint64_t hash_after(xstd::FxHasher text_hasher) const;
  std::uint64_t hash() const { return hash_after(text_hasher()); }
  friend bool operator==(const LineCacheKey& a, const LineCacheKey& b);
};

// A borrowed key with its hash, taken once for all the look-ups of a miss.
struct HashedLineCacheKey {
  LineCacheKey key;
  std::uint64_t hash = 0;  // key.hash()

  explicit HashedLineCacheKey(const LineCacheKey& key) : key(key), hash(key.hash()) {}
  HashedLineCacheKey(const LineCacheKey& key, xstd::FxHasher text_hasher)
      : key(key), hash(key.hash_after(text_hasher)) {}
};

class OwnedLineCacheKey {
 public:
  // Copies everything `key` borrows and keeps its hash; the text goes into
  // `text`, which must hold the same text as the key.
  OwnedLineCacheKey(xstd::SharedString text, const HashedLineCacheKey& key);
  OwnedLineCacheKey(xstd::SharedString text, const LineCacheKey& key)
      : OwnedLineCacheKey(std::move(text), HashedLineCacheKey(key)) {}

  LineCacheKey as_line_cache_key() const;
  // as_line_cache_key().hash(), computed once.
  std::uint64_t hash() const { return hash_; }

 private:
  xstd::SharedString text_;
  util::SmallVec<FontRange, 1> font_runs_;
  std::optional<util::SmallVec<line::SpanElementLayout, 1>> span_element_layouts_;
  std::optional<geometry::Pixels> wrap_width_;
  std::optional<std::size_t> line_clamp_;
  std::optional<style::OverflowWrap> overflow_wrap_;
  bool settles_in_view_;
  std::uint64_t hash_;
};

// Transparent hashing and equality over shared owned keys and borrowed ones,
// for maps keyed by std::shared_ptr<const OwnedLineCacheKey>.
struct LineCacheKeyHash {
  using is_transparent = void;
  std::size_t operator()(const LineCacheKey& key) const { return static_cast<std::size_t>(key.hash()); }
  std::size_t operator()(const HashedLineCacheKey& key) const { return static_cast<std::size_t>(key.hash); }
  std::size_t operator()(const std::shared_ptr<const OwnedLineCacheKey>& key) const {
    return static_cast<std::size_t>(key->hash());
  }
};

struct LineCacheKeyEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return view(a) == view(b);
  }
  bool operator()(const std::shared_ptr<const OwnedLineCacheKey>& a,
                  const std::shared_ptr<const OwnedLineCacheKey>& b) const {
    return a == b || (a->hash() == b->hash() && view(a) == view(b));
  }

 private:
  static LineCacheKey view(const LineCacheKey& key) { return key; }
  static LineCacheKey view(const HashedLineCacheKey& key) { return key.key; }
  static LineCacheKey view(const std::shared_ptr<const OwnedLineCacheKey>& key) { return key->as_line_cache_key(); }
};

}  // namespace zuda::line

// "LineCacheKey { text: \"abc\", font_runs: [FontRange { … }], span_element_layouts: None, … }".
template <>
struct fmt::formatter<zuda::line::LineCacheKey> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::LineCacheKey& key, fmt::format_context& ctx) const;
};
