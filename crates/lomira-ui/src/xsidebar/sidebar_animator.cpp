/*
 * Animates the sidebar between closed and open. Two scenes, one for each step, set the width on
 * the SidebarResizable frame by frame, and toggle_sidebar switches from one step to the other.
 * Both scenes read the open width from the shared width entity, so a changed width needs no new
 * scenes.
 */
#include "lomira_ui/xsidebar/sidebar_animator.h"

#include <optional>
#include <utility>

#include "xlog/xlog.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::xsidebar {
namespace {

using geometry::Pixels;
using zuda::animation::AnimatorScene;

constexpr std::string_view kSidebarAnimatorLogTarget = "lomira_ui::xsidebar::sidebar_animator";

// A 250 ms scene moving the sidebar from one width to another; each end is
// 0 or the width entity's value at that frame.
AnimatorScene<SidebarResizable> width_scene(zuda::entity::Entity<Pixels> width, bool opens) {
  return AnimatorScene<SidebarResizable>(
             zuda::animation::Animation().set_duration_millis(250).on_easing(zuda::animation::easing::ease_in_out))
      .on_animate([width = std::move(width), opens](SidebarResizable& sidebar, zuda::window::Window&,
                                                    zuda::app::App& app, float eased) {
        const Pixels open = width.read(app);
        const Pixels started = opens ? geometry::px(0) : open;
        const Pixels completed = opens ? open : geometry::px(0);
        // With an open width of 240 px and eased at 0.25, opening gives 60 px and closing 180 px.
        const Pixels current = started.interpolate(completed, eased);
        sidebar.set_sidebar_width(current);
        // While this is set, the sidebar's render clears the group's remembered panels and sizes,
        // so that each frame's width takes effect.
        sidebar.set_animating(true);
        XLOG_DEBUG_T(kSidebarAnimatorLogTarget, "started={:?}, completed={:?}, sidebar_width={:?}", started, completed,
                     current);
      })
      .on_complete([](SidebarResizable& sidebar, zuda::window::Window&, zuda::app::App&) {
        sidebar.set_animating(false);
      });
}

}  // namespace

std::string_view debug_name(SidebarAnimatorStep step) {
  switch (step) {
    case SidebarAnimatorStep::SidebarExpanded:
      return "SidebarExpanded";
    case SidebarAnimatorStep::SidebarCompact:
      return "SidebarCompact";
  }
  // Reached only by a value outside the enumerators; with no default case, the compiler can warn
  // when a new step is not handled.
  return "SidebarAnimatorStep(?)";
}

zuda::entity::Entity<SidebarAnimator> sidebar_animator_entity(zuda::entity::Entity<Pixels> width,
                                                              zuda::app::App& app) {
  return app.new_entity<SidebarAnimator>([&](zuda::entity::Context<SidebarAnimator>&) {
    SidebarAnimator animator;
    animator.scenes.emplace(SidebarAnimatorStep::SidebarExpanded, width_scene(width, true));
    // Played from the start: the sidebar is first shown closed.
    animator.scenes.emplace(SidebarAnimatorStep::SidebarCompact, width_scene(width, false).start_completed());
    // The two steps follow each other in turn, so there is always a next one.
    animator.step_fn = [](const SidebarAnimatorStep& step, zuda::app::App&) -> std::optional<SidebarAnimatorStep> {
      return step == SidebarAnimatorStep::SidebarExpanded ? SidebarAnimatorStep::SidebarCompact
                                                          : SidebarAnimatorStep::SidebarExpanded;
    };
    // Agrees with the scene that starts completed; the first toggle therefore opens the sidebar.
    animator.step = SidebarAnimatorStep::SidebarCompact;
    return animator;
  });
}

void toggle_sidebar(SidebarAnimator& animator, zuda::entity::Context<SidebarAnimator>& cx) {
  // The framework's transit waits for a running scene; the sidebar does not.
  if (animator.step) {
    if (const auto running = animator.scenes.find(*animator.step); running != animator.scenes.end()) {
      // Has to come before transit(), so that a toggle within the 250 ms takes effect at once.
      running->second.finish();
    }
  }
  animator.transit(cx);
  cx.notify();
}

}  // namespace lomira_ui::xsidebar
