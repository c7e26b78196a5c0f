/*
 * Keeps a width entity in step with the first panel of a resizable group. A handler on the group's
 * ResizableEvent drops events of other panels, stores the new size in the entity and notifies, so
 * observers of the width need not know the group.
 */
#include "lomira_ui/xsidebar/xnotify.h"

#include <utility>

#include "headless/resizable/resizable_event.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::xsidebar {
namespace {

constexpr std::string_view kXnotifyLogTarget = "lomira_ui::xsidebar::xnotify";
constexpr std::size_t kSidebarPanel = 0;

}  // namespace

zuda::subscription::Subscription on_notify_sidebar_resizable_event(
    const zuda::entity::Entity<headless::resizable::ResizableGroup>& group, zuda::entity::Entity<geometry::Pixels> width,
    zuda::app::App& app) {
  return app.on_notify_entity_event<headless::resizable::ResizableEvent>(
      group, [width = std::move(width)](const headless::resizable::ResizableEvent& event, zuda::app::App& app) {
        XLOG_DEBUG_T(kXnotifyLogTarget, "resizable_event={:?}", event);
        // An event with ix 1, say, is logged but changes nothing and notifies nobody.
        if (event.ix != kSidebarPanel) return;
        width.update(app, [&](geometry::Pixels& stored, zuda::entity::Context<geometry::Pixels>& cx) {
          stored = event.size;
          cx.notify();
        });
      });
}

}  // namespace lomira_ui::xsidebar
