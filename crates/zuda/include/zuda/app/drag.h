#pragma once

// Drag: what the user drags across the application's windows: a shared value
// of any type (what a drop receives), the view drawn under the pointer while
// it moves, where the pointer holds that view (the offset from the view's
// origin to the pointer), and the cursor it shows, if any. The App keeps the
// one active drag (App::set_drag); windows draw its view over everything
// else.

#include <memory>
#include <optional>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/type_id.h"
#include "zuda/element/any_view.h"
#include "zuda/style/cursor_style.h"

namespace zuda::app {

struct Drag {
  std::shared_ptr<const void> value;
  xstd::TypeId value_type;
  element::AnyView view;
  geometry::Point<geometry::Pixels> cursor_offset;
  std::optional<style::CursorStyle> cursor_style;
};

}  // namespace zuda::app
