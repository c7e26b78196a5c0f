#pragma once

// The sidebar animator: slides the chat window's sidebar open and closed.
// Two steps, each with a 250 ms ease-in-out scene over the frame's
// SidebarResizable; the sidebar button moves from one to the other
// (toggle_sidebar).
//
//   SidebarExpanded  opens: width 0 → W
//   SidebarCompact   closes: width W → 0
//
// W is the sidebar width entity's value, read at every frame, so an opening
// ends at the width the user last dragged the sidebar to. The animator
// starts closed: the current step is SidebarCompact, whose scene is complete
// from the start, so every frame before the first toggle gives the sidebar
// width 0 and clears its animating flag.

#include <cstdint>
#include <functional>
#include <string_view>

#include <fmt/format.h>

#include "geometry/pixels.h"
#include "lomira_ui/xsidebar/sidebar_resizable.h"
#include "zuda/animation/animator.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"

namespace lomira_ui::xsidebar {

enum class SidebarAnimatorStep : std::uint8_t {
  SidebarExpanded,
  SidebarCompact,
};

std::string_view debug_name(SidebarAnimatorStep step);

}  // namespace lomira_ui::xsidebar

template <>
struct fmt::formatter<lomira_ui::xsidebar::SidebarAnimatorStep> : fmt::formatter<std::string_view> {
  auto format(lomira_ui::xsidebar::SidebarAnimatorStep step, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(lomira_ui::xsidebar::debug_name(step), ctx);
  }
};

namespace lomira_ui::xsidebar {

using SidebarAnimator = zuda::animation::Animator<SidebarAnimatorStep, SidebarResizable>;

// `width` holds the width the sidebar opens to.
zuda::entity::Entity<SidebarAnimator> sidebar_animator_entity(zuda::entity::Entity<geometry::Pixels> width,
                                                              zuda::app::App& app);

// What the sidebar button does: opens a closed sidebar, closes an open one.
// A slide still running is finished first, so a second toggle within 250 ms
// puts the sidebar at the end of the first slide and starts back from
// there. Notifies the animator, whose window draws the next frame.
void toggle_sidebar(SidebarAnimator& animator, zuda::entity::Context<SidebarAnimator>& cx);

}  // namespace lomira_ui::xsidebar
