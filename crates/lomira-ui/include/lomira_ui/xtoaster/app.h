#pragma once

// The notice that offers to restart into an installed update.
//
// toast_app_update adds to `toaster` a kit toast that reads "Click to update
// to v1.2.3" (for 1.2.3), shows the close icon X and has no timer, so it
// stays until closed. A click on its body (not on the close button) restarts
// the application into the program inside the installation folder
// (App::app_path joined with the installer's executable name), where the
// update was installed; a failure to find that folder is logged with the
// caller's location and the restart goes ahead without a path. The click
// does not close the notice.

#include "lomira_ui/components/toast.h"
#include "xsemantic_version/semantic_version.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ui::xtoaster {

void toast_app_update(xsemantic_version::SemanticVersion version,
                      zuda::entity::Entity<components::Toaster> toaster, zuda::app::App& app);

}  // namespace lomira_ui::xtoaster
