/*
 * Renders an entity's children inside a scrollable element tied to the entity's id and its scroll
 * handle.
 */
#include "headless/scroll_area/scroll_area.h"

#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace headless::scroll_area {

zuda::components::ScrollableElement<zuda::components::Div> ScrollArea::render(
    zuda::window::Window&, zuda::entity::Context<ScrollArea>& cx) {
  zuda::components::Div content = zuda::components::div();
  content.extend(children_.replace_default());
  zuda::components::ScrollableElement<zuda::components::Div> scrollable =
      zuda::components::scrollable_element(cx.entity_id(), scroll_handle_, std::move(content));
  // Applied to the finished scrollable, so the area's own style refines the outer element and not
  // the content div.
  scrollable.style().refine(style_);
  return scrollable;
}

zuda::entity::Entity<ScrollArea> scroll_area_entity(zuda::app::App& app) {
  return app.new_entity<ScrollArea>([](zuda::entity::Context<ScrollArea>&) { return ScrollArea(); });
}

}  // namespace headless::scroll_area
