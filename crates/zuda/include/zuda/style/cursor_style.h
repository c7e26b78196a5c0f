#pragma once

// CursorStyle: the mouse cursor shapes, one byte each. An element's style
// asks for one over its hitbox; the window picks one per frame and the
// platform shows it. The numbers are stable: 0 is the arrow (the default),
// 21 hides the cursor until the mouse moves.
//
// "{:?}": the shape's name, "PointingHand".

#include <cstdint>

#include <fmt/core.h>

#include "zuda/util/debug_formatter.h"

namespace zuda::style {

enum class CursorStyle : std::uint8_t {
  Arrow,
  IBeam,
  Crosshair,
  ClosedHand,
  OpenHand,
  PointingHand,
  ResizeLeft,
  ResizeRight,
  ResizeLeftRight,
  ResizeUp,
  ResizeDown,
  ResizeUpDown,
  ResizeUpLeftDownRight,  // the diagonal from the top left to the bottom right
  ResizeUpRightDownLeft,  // the diagonal from the top right to the bottom left
  ResizeColumn,
  ResizeRow,
  IBeamCursorForVerticalLayout,
  OperationNotAllowed,
  DragLink,
  DragCopy,
  ContextualMenu,
  None,  // hidden until the mouse moves
};

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::CursorStyle> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::style::CursorStyle cursor, fmt::format_context& ctx) const;
};
