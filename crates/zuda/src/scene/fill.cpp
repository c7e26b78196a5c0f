/*
 * Prints gradients and slash patterns through fmt as the type's name with its fields in
 * parentheses. Colours and colour stops use their own debug format, while the angle and the height
 * go through write_debug. Both gradients print exactly two stops.
 */
#include "zuda/scene/fill.h"

#include "util/debug_record.h"

namespace {

using zuda::util::FormatIterator;
using zuda::util::write_debug;

}  // namespace

FormatIterator fmt::formatter<zuda::scene::LinearGradient>::format(const zuda::scene::LinearGradient& gradient,
                                                                   fmt::format_context& ctx) const {
  // Written in pieces because write_debug takes the output iterator and returns it advanced; each
  // piece must continue from the last `out`, or it may overwrite text.
  auto out = fmt::format_to(ctx.out(), "LinearGradient(");
  out = write_debug(out, gradient.angle);
  return fmt::format_to(out, ", {:?}, {:?})", gradient.color_stops[0], gradient.color_stops[1]);
}

FormatIterator fmt::formatter<zuda::scene::RadialGradient>::format(const zuda::scene::RadialGradient& gradient,
                                                                   fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "RadialGradient({}, {:?}, {:?})", gradient.shape, gradient.color_stops[0],
                        gradient.color_stops[1]);
}

FormatIterator fmt::formatter<zuda::scene::SlashPattern>::format(const zuda::scene::SlashPattern& pattern,
                                                                 fmt::format_context& ctx) const {
  auto out = fmt::format_to(ctx.out(), "SlashPattern(");
  out = write_debug(out, pattern.height);
  return fmt::format_to(out, ", {:?})", pattern.color);
}
