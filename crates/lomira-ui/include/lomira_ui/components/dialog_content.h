#pragma once

// DialogContent and DrawerContent: the kit's dialog and drawer, the
// floating content of the kit's dialog_root and drawer_root. A root's
// content builder makes a fresh one at every opening and gives it its body:
//
//   dialog_root("delete-thread").on_popper_content([](Window&, App& app) {
//     Entity<DialogContent> dialog = dialog_content_entity(app);
//     dialog.update(app, [&](DialogContent& d, auto&) {
//       // The body lives in the dialog's state: it holds the dialog weakly.
//       d.on_child_([weak = dialog.downgrade()](Window&, App& app) {
//         return div().child(div().refine_style(dialog_p_style(app)).child("Delete?")).child(cancel_button(weak));
//       });
//     });
//     return std::optional(dialog);
//   });
//
// Three entities share the behaviour-only content's state: the kit entity,
// the radix skin entity over the behaviour-only content (which the kit
// keeps), and the behaviour-only content (which the skin keeps). Every
// builder of DialogContentLike / DrawerContentLike called here therefore
// changes what the next frame draws. The kit links itself to the
// behaviour-only content with two one-shot links:
//
//   DismissEvent on the kit entity (a close button, the application when
//   its work is done) reaches the content, which plays its 150 ms exit;
//   escape and the backdrop dismiss the content directly, past the kit;
//   either way the content's DismissCompletedEvent is emitted again by the
//   kit entity, where the root removes it and gives the focus back.
//
// Rendering reads the kit Theme global: under Radix the skin entity stands
// in its place; under Quillet the program stops with "not yet implemented".

#include <string_view>
#include <utility>

#include "headless/dialog/dialog_content.h"
#include "headless/drawer/drawer_content.h"
#include "headless/popper/popper_anchor.h"
#include "headless/skin/skin_wrapper.h"
#include "radix_themes/components/dialog/dialog_content.h"
#include "radix_themes/components/xdrawer/drawer_content.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/style/style.h"

namespace lomira_ui::components {

class DialogContent : public headless::dialog::DialogContentLike<DialogContent> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::dialog::DialogContent";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;
  using Skin = radix_themes::components::dialog::DialogContent;

  // Over a new behaviour-only dialog.
  static DialogContent new_(zuda::entity::Context<DialogContent>& cx);
  // Over `dialog`: its state, a radix skin over it, linked to it.
  static DialogContent new_from_entity(zuda::entity::Entity<headless::dialog::DialogContent> dialog,
                                       zuda::entity::Context<DialogContent>& cx);

  headless::dialog::SharedDialogContentState state() const { return wrapper_.state(); }
  auto state_ref_mut() const { return wrapper_.state()->borrow_mut(); }
  const zuda::entity::Entity<Skin>& skin() const { return wrapper_.wrapped(); }

  // Floating content.
  void set_popper_anchor_(headless::popper::SharedPopperAnchor anchor) {
    state_ref_mut()->popper_anchor = std::move(anchor);
  }
  zuda::focus::FocusHandle focus_handle() const { return wrapper_.state()->borrow()->focus_handle; }

  zuda::entity::Entity<Skin> render(zuda::window::Window& window, zuda::entity::Context<DialogContent>& cx);

 private:
  explicit DialogContent(headless::skin::SkinWrapper<Skin, headless::dialog::SharedDialogContentState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Skin, headless::dialog::SharedDialogContentState> wrapper_;
};

class DrawerContent : public headless::drawer::DrawerContentLike<DrawerContent> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::drawer::DrawerContent";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;
  using Skin = radix_themes::components::xdrawer::DrawerContent;

  static DrawerContent new_(zuda::entity::Context<DrawerContent>& cx);
  static DrawerContent new_from_entity(zuda::entity::Entity<headless::drawer::DrawerContent> drawer,
                                       zuda::entity::Context<DrawerContent>& cx);

  headless::drawer::SharedDrawerContentState state() const { return wrapper_.state(); }
  auto state_ref_mut() const { return wrapper_.state()->borrow_mut(); }
  const zuda::entity::Entity<Skin>& skin() const { return wrapper_.wrapped(); }

  void set_popper_anchor_(headless::popper::SharedPopperAnchor anchor) {
    state_ref_mut()->popper_anchor = std::move(anchor);
  }
  zuda::focus::FocusHandle focus_handle() const { return wrapper_.state()->borrow()->focus_handle; }

  zuda::entity::Entity<Skin> render(zuda::window::Window& window, zuda::entity::Context<DrawerContent>& cx);

 private:
  explicit DrawerContent(headless::skin::SkinWrapper<Skin, headless::drawer::SharedDrawerContentState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Skin, headless::drawer::SharedDrawerContentState> wrapper_;
};

zuda::entity::Entity<DialogContent> dialog_content_entity(zuda::app::App& app);
zuda::entity::Entity<DrawerContent> drawer_content_entity(zuda::app::App& app);

// The text styles of dialog and drawer bodies: the radix skin's
// (radix_themes/components/dialog/xstyle.h, xdrawer/xstyle.h) under Radix,
// an empty refinement under Quillet.
zuda::style::StyleRefinement dialog_title_style(zuda::app::App& app);
zuda::style::StyleRefinement dialog_p_style(zuda::app::App& app);
zuda::style::StyleRefinement drawer_title_style(zuda::app::App& app);
zuda::style::StyleRefinement drawer_p_style(zuda::app::App& app);

}  // namespace lomira_ui::components
