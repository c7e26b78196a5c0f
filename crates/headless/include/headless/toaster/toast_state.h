#pragma once

// ToastState: what one toast shows, shared by reference count between the
// behaviour-only Toast, the skin's wrapper around it and the application's
// own toast, so that each layer writes its part (the skin the style, the
// message element and the close button; the caller the message and the
// timeout) and the innermost toast draws them.
//
// The cell allows one exclusive or many shared borrows at a time; a borrow
// that conflicts with one held stops the program. Toast::render holds the
// exclusive borrow for its whole run.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "xstd/default_option.h"
#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/components/svg.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/parental.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"

namespace headless::toaster {

// `hook(row, app)` -> the box drawn in place of the toast's row.
using ToastRenderHook = std::function<zuda::components::Div(zuda::components::Div row, zuda::app::App& app)>;

struct ToastState;
using SharedToastState = zuda::util::SharedCell<ToastState>;

struct ToastState {
  xstd::SharedString message;                     // turned into a child by the skin
  // Appended by child_, taken out (and left empty) by each render.
  xstd::DefaultOption<zuda::element::ChildList> children;
  std::optional<zuda::components::Icon> icon;     // first child of the row
  std::optional<zuda::components::Icon> close_icon;  // the skin's close button shows it
  zuda::style::StyleRefinement style;             // over the row's own settings
  std::optional<std::chrono::nanoseconds> timeout;  // read once, when the toaster adds the toast
  zuda::element::ElementId id;                    // a random (version 4) UUID
  std::shared_ptr<const ToastRenderHook> on_render;
  std::optional<zuda::element::AnyElement> close_button;  // written by the skin before each render
  bool dismissing = false;                        // set by DismissEvent, never cleared
  bool dismiss_completed = false;                 // DismissCompletedEvent went out

  // The initial state, behind a new shared handle, with a fresh id.
  static SharedToastState new_();
};

}  // namespace headless::toaster
