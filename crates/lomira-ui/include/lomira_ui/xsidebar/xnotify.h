#pragma once

// Keeps the sidebar width entity in step with the user's drags: when a drag
// of the sidebar panel's border (panel 0 of the group) ends, its size
// becomes the width entity's value, and the entity is notified (its
// observers store it in the configuration). Drags of other panels are only
// logged.

#include "geometry/pixels.h"
#include "headless/resizable/resizable_group.h"
#include "zuda/entity/entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ui::xsidebar {

// The listening lasts as long as the returned subscription.
zuda::subscription::Subscription on_notify_sidebar_resizable_event(
    const zuda::entity::Entity<headless::resizable::ResizableGroup>& group,
    zuda::entity::Entity<geometry::Pixels> width, zuda::app::App& app);

}  // namespace lomira_ui::xsidebar
