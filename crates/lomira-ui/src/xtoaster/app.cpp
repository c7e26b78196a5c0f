/*
 * Puts up a toast that offers an installed update and restarts into it on a click.
 * toast_app_update fills in a new toast and hands it to the toaster's stack; the click handler
 * calls restart_into_update, which points the restart at the program in the installation folder.
 */
#include "lomira_ui/xtoaster/app.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "tabler_icons/icon_element.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xupdate/install.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace lomira_ui::xtoaster {

namespace {

constexpr std::string_view kLogTarget = "lomira_ui::xtoaster::app";

// The installed update replaced the program inside the installation folder;
// the restart starts that program.
void restart_into_update(zuda::app::App& app) {
  // If the folder cannot be found, the error is logged and the restart goes ahead without a path
  // being set. The path has to be set before the restart is asked for.
  if (std::optional<std::filesystem::path> folder = xlog::log_on_error(app.app_path())) {
    app.set_restart_path(*folder / xupdate::kExecutableName);
  }
  app.restart();
}

}  // namespace

void toast_app_update(xsemantic_version::SemanticVersion version, zuda::entity::Entity<components::Toaster> toaster,
                      zuda::app::App& app) {
  toaster.update(app, [&](components::Toaster& stack, zuda::entity::Context<components::Toaster>& cx) {
    XLOG_DEBUG_T(kLogTarget, "toast_app_update");
    zuda::entity::Entity<components::Toast> toast = components::toast_entity(app);
    // The toast is completed before it is moved into the stack.
    toast.update(app, [&](components::Toast& notice, zuda::entity::Context<components::Toast>&) {
      notice.set_message_("Click to update to v" + version.to_string())
          .set_close_icon_(zuda::element::IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon::X))
          .on_render_([](zuda::components::Div row, zuda::app::App&) {
            // The handler sits on the row itself, so a click on the message counts, not just one
            // on a separate button.
            row.interactivity().on_click(
                [](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::app::App& app) {
                  restart_into_update(app);
                });
            return row;
          });
      // Without a timeout the notice has no time limit and waits for the user.
      notice.state_ref_mut()->timeout.reset();
    });
    stack.add_toast_entity(std::move(toast), cx);
  });
}

}  // namespace lomira_ui::xtoaster
