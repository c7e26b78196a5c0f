/*
 * Gives dialogs and drawers their kit entities, both put together the same way. A headless content
 * entity is created or supplied, a radix skin is built over it, and kit_over joins skin, shared
 * state and dismissal links into one wrapper. Rendering returns the skin's entity, after checking
 * that the radix skin is the one in use. The style functions for titles and paragraphs stand apart
 * from the entities and can be called under either skin.
 */
#include "lomira_ui/components/dialog_content.h"

#include <utility>

#include "lomira_ui/components/kit_look.h"
#include "radix_themes/components/dialog/xstyle.h"
#include "radix_themes/components/xdrawer/xstyle.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

namespace {

// The kit entity over `content` and its radix skin `skin`: the shared
// state, the skin, and the links between the kit entity and the content.
template <typename Kit, typename Content, typename Skin>
headless::skin::SkinWrapper<Skin, decltype(std::declval<const Content&>().state())> kit_over(
    zuda::entity::Entity<Content> content, zuda::entity::Entity<Skin> skin, zuda::entity::Context<Kit>& cx) {
  // The state type is deduced from the content's own state(), so one template serves both dialog
  // and drawer.
  auto state = content.read(cx.app()).state();
  // The links are subscriptions and work only while held, so they are moved into the wrapper and
  // live as long as the kit entity does.
  auto links = zuda::event::dismiss_subscriptions(cx.app(), cx.entity(), content);
  return {std::move(skin), std::move(state), std::move(links)};
}

}  // namespace

DialogContent DialogContent::new_(zuda::entity::Context<DialogContent>& cx) {
  // Creates the headless content first, then takes the same path as a caller who brings an
  // existing one.
  return new_from_entity(headless::dialog::dialog_content_entity(cx.app()), cx);
}

DialogContent DialogContent::new_from_entity(zuda::entity::Entity<headless::dialog::DialogContent> dialog,
                                             zuda::entity::Context<DialogContent>& cx) {
  // The skin gets a copy of the handle and is made first, because the next line moves the handle
  // away.
  zuda::entity::Entity<Skin> skin = radix_themes::components::dialog::dialog_content_entity_with_entity(dialog, cx.app());
  return DialogContent(kit_over(std::move(dialog), std::move(skin), cx));
}

zuda::entity::Entity<DialogContent::Skin> DialogContent::render(zuda::window::Window&,
                                                                zuda::entity::Context<DialogContent>& cx) {
  // Checked at each render rather than at construction, so the entity can be created under either
  // variant, but drawing it under quillet ends in xlog::fatal.
  require_radix_skin(cx.app());
  return wrapper_.wrapped();
}

DrawerContent DrawerContent::new_(zuda::entity::Context<DrawerContent>& cx) {
  return new_from_entity(headless::drawer::drawer_content_entity(cx.app()), cx);
}

DrawerContent DrawerContent::new_from_entity(zuda::entity::Entity<headless::drawer::DrawerContent> drawer,
                                             zuda::entity::Context<DrawerContent>& cx) {
  // Same order as for the dialog: skin from a copied handle, then the handle is moved into
  // kit_over.
  zuda::entity::Entity<Skin> skin = radix_themes::components::xdrawer::drawer_content_entity_from_entity(drawer, cx.app());
  return DrawerContent(kit_over(std::move(drawer), std::move(skin), cx));
}

zuda::entity::Entity<DrawerContent::Skin> DrawerContent::render(zuda::window::Window&,
                                                                zuda::entity::Context<DrawerContent>& cx) {
  require_radix_skin(cx.app());
  return wrapper_.wrapped();
}

zuda::entity::Entity<DialogContent> dialog_content_entity(zuda::app::App& app) {
  return app.new_entity<DialogContent>([](zuda::entity::Context<DialogContent>& cx) { return DialogContent::new_(cx); });
}

zuda::entity::Entity<DrawerContent> drawer_content_entity(zuda::app::App& app) {
  return app.new_entity<DrawerContent>([](zuda::entity::Context<DrawerContent>& cx) { return DrawerContent::new_(cx); });
}

zuda::style::StyleRefinement dialog_title_style(zuda::app::App& app) {
  // An empty refinement sets no fields, so under quillet the text keeps the style it already has.
  return draws_with_quillet(app) ? zuda::style::StyleRefinement() : radix_themes::components::dialog::dialog_title_style(app);
}

zuda::style::StyleRefinement dialog_p_style(zuda::app::App& app) {
  return draws_with_quillet(app) ? zuda::style::StyleRefinement() : radix_themes::components::dialog::dialog_p_style(app);
}

zuda::style::StyleRefinement drawer_title_style(zuda::app::App& app) {
  return draws_with_quillet(app) ? zuda::style::StyleRefinement() : radix_themes::components::xdrawer::drawer_title_style(app);
}

zuda::style::StyleRefinement drawer_p_style(zuda::app::App& app) {
  return draws_with_quillet(app) ? zuda::style::StyleRefinement() : radix_themes::components::xdrawer::drawer_p_style(app);
}

}  // namespace lomira_ui::components
