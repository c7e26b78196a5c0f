// Debug forms of the style's small records and kinds.

#include <cstddef>
#include <string_view>
#include <variant>

#include "util/debug_record.h"
#include "xstd/overloaded.h"
#include "zuda/style/background.h"
#include "zuda/style/box_shadow.h"
#include "zuda/style/cursor_style.h"
#include "zuda/style/grid_location.h"

namespace {

using zuda::util::DebugRecord;
using zuda::util::FormatIterator;
using zuda::util::write_text;

// Indexed by the enumerator's value, so the names must stand in the order of CursorStyle.
constexpr std::string_view kCursorNames[] = {
    "Arrow",        "IBeam",      "Crosshair",    "ClosedHand",
    "OpenHand",     "PointingHand", "ResizeLeft",  "ResizeRight",
    "ResizeLeftRight", "ResizeUp", "ResizeDown",   "ResizeUpDown",
    "ResizeUpLeftDownRight", "ResizeUpRightDownLeft", "ResizeColumn", "ResizeRow",
    "IBeamCursorForVerticalLayout", "OperationNotAllowed", "DragLink", "DragCopy",
    "ContextualMenu", "None",
};
// Ties the table to the enum's last value: 22 names need None to be 21. An enumerator added before
// None makes it 22 and stops the build until a name is added. Only the count is checked; two
// swapped names still compile.
static_assert(std::size(kCursorNames) == static_cast<std::size_t>(zuda::style::CursorStyle::None) + 1);

// "Line(1)..Span(2)".
FormatIterator write_range(FormatIterator out, const zuda::style::GridPlacementRange& range) {
  return fmt::format_to(out, "{:?}..{:?}", range.start, range.end);
}

}  // namespace

// The value is used as an index with no range check, so it must be one of the enumerators.
FormatIterator fmt::formatter<zuda::style::CursorStyle>::format(zuda::style::CursorStyle cursor,
                                                                fmt::format_context& ctx) const {
  return write_text(ctx.out(), kCursorNames[static_cast<std::size_t>(cursor)]);
}

FormatIterator fmt::formatter<zuda::style::BoxShadow>::format(const zuda::style::BoxShadow& shadow,
                                                              fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "BoxShadow")
      .field("blur_radius", shadow.blur_radius)
      .field("color", shadow.color)
      .field("inset", shadow.inset)
      .field("offset", shadow.offset)
      .field("spread_radius", shadow.spread_radius)
      .finish();
}

FormatIterator fmt::formatter<zuda::style::GridLocation>::format(const zuda::style::GridLocation& location,
                                                                 fmt::format_context& ctx) const {
  // Written by hand because a range prints as two ends joined by dots, as in "GridLocation { row:
  // Line(1)..Span(2), column: Line(1)..Span(2) }". Each write returns the position where the next
  // one must continue, so out is passed along throughout.
  auto out = write_text(ctx.out(), "GridLocation { row: ");
  out = write_range(out, location.row);
  out = write_text(out, ", column: ");
  out = write_range(out, location.column);
  return write_text(out, " }");
}

FormatIterator fmt::formatter<zuda::style::Background>::format(const zuda::style::Background& background,
                                                               fmt::format_context& ctx) const {
  // A plain colour gets the "Solid(...)" wrapper to show which kind of background it is; the other
  // kinds print in their own debug form. The visitor relies on overload resolution: for a colour,
  // the exact non-template lambda wins over the generic one. Both must return the same type, as
  // std::visit demands.
  return std::visit(xstd::Overloaded{
                        [&](const color::Hsla& solid) { return fmt::format_to(ctx.out(), "Solid({:?})", solid); },
                        [&](const auto& fill) { return fmt::format_to(ctx.out(), "{:?}", fill); },
                    },
                    background.kind());
}
