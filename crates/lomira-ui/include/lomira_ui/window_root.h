#pragma once

// The application's window root: the framework's root (window border, Tab
// navigation, popper layer) whose root box sets the text every window of the
// application starts from: the given font family, in step 12 of the kit
// theme's gray, read at every render so it follows the light or dark mode.

#include "xstd/shared_string.h"
#include "zuda/components/window_root.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/entity.h"
#include "zuda/window/window.h"

namespace lomira_ui {

zuda::entity::Entity<zuda::components::WindowRoot> window_root_entity(xstd::SharedString font_family,
                                                                      zuda::element::AnyView view,
                                                                      zuda::window::Window& window,
                                                                      zuda::app::App& app);

}  // namespace lomira_ui
