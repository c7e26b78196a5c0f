/*
 * Wraps a headless toast and its Radix skin in a kit entity, and sets up the toaster that shows
 * such toasts at the top right. Toasts made through toast_entity also get a close icon and a three
 * second timeout; the two static constructors leave both as the headless toast has them.
 */
#include "lomira_ui/components/toast.h"

#include <chrono>
#include <utility>

#include "lomira_ui/components/kit_look.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

namespace {
constexpr std::chrono::seconds kDismissDelay{3};
}  // namespace

Toast Toast::new_(zuda::entity::Context<Toast>& cx) {
  return new_from_entity(headless::toaster::toast_entity(cx.app()), cx);
}

Toast Toast::new_from_entity(zuda::entity::Entity<headless::toaster::Toast> toast, zuda::entity::Context<Toast>& cx) {
  headless::toaster::SharedToastState state = toast.read(cx.app()).state();
  zuda::entity::Entity<Skin> skin = radix_themes::components::xtoaster::toast_entity_from_entity(toast, cx.app());
  // The links tie the skin's dismissal to the kit entity. They must be made before the next line
  // moves skin into the wrapper.
  auto links = zuda::event::dismiss_subscriptions(cx.app(), cx.entity(), skin);
  return Toast({std::move(skin), std::move(state), std::move(links)});
}

zuda::entity::Entity<Toast::Skin> Toast::render(zuda::window::Window&, zuda::entity::Context<Toast>& cx) {
  require_radix_skin(cx.app(), "not implemented");
  return wrapper_.wrapped();
}

zuda::entity::Entity<Toast> toast_entity(zuda::app::App& app) {
  zuda::entity::Entity<Toast> toast =
      app.new_entity<Toast>([](zuda::entity::Context<Toast>& cx) { return Toast::new_(cx); });
  // These settings go through the finished entity, after new_entity has returned its handle.
  toast.update(app, [](Toast& made, zuda::entity::Context<Toast>&) {
    // Closable before its time: it may sit over what the user wants next.
    made.set_close_icon_(zuda::element::IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon::X));
    // The timeout field holds nanoseconds, so 3 seconds is stored as 3,000,000,000.
    made.state_ref_mut()->timeout = std::chrono::nanoseconds(kDismissDelay);
  });
  return toast;
}

zuda::entity::Entity<Toaster> toaster_entity(zuda::app::App& app, geometry::Pixels title_bar_height) {
  return headless::toaster::toaster_entity<Toast>(headless::toaster::ToasterPlacement::TopRight, app,
                                                  title_bar_height);
}

}  // namespace lomira_ui::components
