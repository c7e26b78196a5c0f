/*
 * Resolves fonts and caches what the platform text system says about them: ids by font, metrics by
 * id, raster bounds by glyph parameters. Each cache has its own reader-writer lock, and lookups
 * try the shared lock before taking the exclusive one. On top of font resolution it turns text
 * styles into line runs, with sizes in pixels and a font id that is certain to exist, since a font
 * that fails gives way to the fallback families.
 */
#include "zuda/text_system/text_system.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "embedded/embedded_fonts.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"

namespace zuda::text_system {
namespace {

constexpr std::string_view kTextSystemLogTarget = "zuda::text_system::text_system";

font::Font font_of(const style::TextStyle& style) {
  return font::Font{style.font_family, style.font_features, style.font_fallbacks, style.font_weight,
                    style.font_style};
}

}  // namespace

// The fallback stack keeps the order of kFallbackFamilies, which is the order resolve_font tries
// them in. Failing to register the embedded fonts is only logged, so construction goes on without
// them.
TextSystem::TextSystem(std::shared_ptr<platform::PlatformTextSystem> platform_text_system)
    : platform_(std::move(platform_text_system)) {
  for (const std::string_view family : kFallbackFamilies) {
    fallback_font_stack_.push_back(font::Font{.family = xstd::SharedString(family),
                                              .features = {},
                                              .fallbacks = std::nullopt,
                                              .weight = {},
                                              .style = font::FontStyle::Normal});
  }
  std::vector<platform::FontFile> embedded;
  for (const xstd::EmbeddedFile& file : embedded_fonts()) embedded.emplace_back(file.bytes());
  if (auto added = platform_->add_fonts(std::move(embedded)); !added) {
    XLOG_ERROR_T(kTextSystemLogTarget, "the built-in monospaced font was not registered: {}", added.error());
  }
}

xstd::Result<void> TextSystem::add_fonts(std::vector<platform::FontFile> fonts) {
  auto added = platform_->add_fonts(std::move(fonts));
  if (added) {
    std::unique_lock lock(font_ids_lock_);
    // Entries holding a string are failed lookups. The new fonts may satisfy them, so they are
    // forgotten and asked again; ids already found stay.
    std::erase_if(font_ids_, [](const auto& entry) { return std::holds_alternative<std::string>(entry.second); });
  }
  return added;
}

// Failures are cached too, as their error text, so a missing font asks the platform once and not
// on each use. add_fonts clears them.
xstd::Result<font::FontId> TextSystem::font_id(const font::Font& font) {
  {
    std::shared_lock lock(font_ids_lock_);
    if (const auto it = font_ids_.find(font); it != font_ids_.end()) {
      if (const auto* id = std::get_if<font::FontId>(&it->second)) return *id;
      return xstd::fail(std::get<std::string>(it->second));
    }
  }
  // No lock is held while the platform is asked. Two threads may then look up the same font at
  // once, and the later answer replaces the earlier.
  auto id = platform_->font_id(font);
  std::unique_lock lock(font_ids_lock_);
  font_ids_.insert_or_assign(font, id ? FontIdEntry(*id) : FontIdEntry(id.error().to_string()));
  return id;
}

// Always returns a usable id or ends the process. The fallbacks go through font_id as well, so
// their answers are cached in the same way.
font::FontId TextSystem::resolve_font(const font::Font& font) {
  if (const auto id = font_id(font)) return *id;
  for (const font::Font& fallback : fallback_font_stack_) {
    if (const auto id = font_id(fallback)) return *id;
  }
  std::string families;
  for (const font::Font& fallback : fallback_font_stack_) {
    if (!families.empty()) families += ", ";
    families += fallback.family.view();
  }
  xlog::fatal(fmt::format("failed to resolve font '{}' or any of the fallbacks: {}", font.family.view(), families));
}

// The cache keeps metrics in font units, so one entry per font serves all sizes, and scaling
// happens on each call.
geometry::Bounds<geometry::Pixels> TextSystem::read_metrics(font::FontId font_id, geometry::Pixels font_size) {
  // Font units divided by units per em, times the font size: a box 600 units wide in a font of
  // 1000 units per em is 9.6 pixels wide at size 16.
  const auto scaled = [&](const font::FontMetrics& metrics) {
    const float units = static_cast<float>(metrics.units_per_em);
    const geometry::Bounds<float>& box = metrics.bounding_box;
    const float size = font_size.value;
    return geometry::Bounds<geometry::Pixels>{
        {geometry::Pixels(box.origin.x / units * size), geometry::Pixels(box.origin.y / units * size)},
        {geometry::Pixels(box.size.width / units * size), geometry::Pixels(size * (box.size.height / units))}};
  };
  {
    std::shared_lock lock(metrics_lock_);
    if (const auto it = metrics_.find(font_id); it != metrics_.end()) return scaled(it->second);
  }
  std::unique_lock lock(metrics_lock_);
  // Looked up again because another thread may have added the entry between the two locks.
  auto it = metrics_.find(font_id);
  if (it == metrics_.end()) it = metrics_.emplace(font_id, platform_->font_metrics(font_id)).first;
  return scaled(it->second);
}

xstd::Result<geometry::Bounds<geometry::DevicePixels>> TextSystem::raster_bounds(
    const gplyph::RenderGlyphParams& params) {
  {
    std::shared_lock lock(raster_bounds_lock_);
    if (const auto it = raster_bounds_.find(params); it != raster_bounds_.end()) return it->second;
  }
  std::unique_lock lock(raster_bounds_lock_);
  // The second look finds what another thread stored while this one waited for the exclusive lock.
  // The lock is then held through the platform call, so the same glyph is not measured twice at
  // once.
  if (const auto it = raster_bounds_.find(params); it != raster_bounds_.end()) return it->second;
  auto bounds = platform_->glyph_raster_bounds(params);
  // Only successes are kept; a glyph that failed is asked for again next time.
  if (bounds) raster_bounds_.emplace(params, *bounds);
  return bounds;
}

LineRun TextSystem::resolved_run(const style::TextStyle& style, std::size_t len, geometry::Pixels rem_size) {
  const font::Font font = font_of(style);
  XLOG_DEBUG_T(kTextSystemLogTarget, "font={:?}", font);
  return LineRun{.color = style.color,
                 .len = len,
                 .font_id = resolve_font(font),
                 .strikethrough = style.strikethrough,
                 .font_size = style.font_size.to_pixels(rem_size),
                 .line_height = style.line_height_in_pixels(rem_size),
                 .underline = style.underline,
                 .background_color = style.background_color};
}

LineRun TextSystem::line_run_from_text_style(const style::TextStyle& style, std::size_t len,
                                             geometry::Pixels rem_size) {
  return resolved_run(style, len, rem_size);
}

// The result covers text_len bytes exactly. Runs reaching past the end are cut and a tail without
// runs gets the base style: for 10 bytes, runs of 4 and 8 become 4 and 6, and a lone run of 4 is
// followed by 6 bytes of base.
std::vector<LineRun> TextSystem::line_runs_from_span_style_runs(std::span<const style::SpanStyleRun> runs,
                                                                const style::TextStyle& base, std::size_t text_len,
                                                                geometry::Pixels rem_size) {
  // A highlighted code block has many thousand runs in a few dozen styles:
  // each style is resolved once, the one used last looked at first.
  struct Resolved {
    // Points into the caller's runs, which outlive this call's cache.
    const style::SpanStyle* span_style;  // none: the base
    LineRun run;
  };
  std::vector<Resolved> resolved;
  const auto run_in = [&](const std::optional<style::SpanStyle>& span_style, std::size_t len) {
    const style::SpanStyle* wanted = span_style ? &*span_style : nullptr;
    const auto same = [&](const Resolved& known) {
      // The same pointer, or null on both sides for the base, settles it without comparing the
      // styles in full.
      return known.span_style == wanted || (known.span_style && wanted && *known.span_style == *wanted);
    };
    auto found = std::ranges::find_if(resolved, same);
    if (found == resolved.end()) {
      style::TextStyle style = base;
      if (wanted) style.refine_span_style_(*wanted);
      // The length is a placeholder; each use below sets its own on a copy.
      resolved.push_back({wanted, resolved_run(style, 0, rem_size)});
      found = resolved.end() - 1;
    }
    // Moves the style found to the front and shifts those before it back by one: A, B, C with C
    // found becomes C, A, B.
    std::rotate(resolved.begin(), found, found + 1);
    LineRun run = resolved.front().run;
    run.len = len;
    return run;
  };

  std::vector<LineRun> line_runs;
  // One more than the runs, for the base run that may fill the tail.
  line_runs.reserve(runs.size() + 1);
  std::size_t remaining = text_len;
  for (const style::SpanStyleRun& run : runs) {
    if (remaining == 0) break;
    line_runs.push_back(run_in(run.span_style, std::min(run.len, remaining)));
    remaining -= std::min(run.len, remaining);
  }
  if (remaining > 0) line_runs.push_back(run_in(std::nullopt, remaining));
  return line_runs;
}

}  // namespace zuda::text_system
