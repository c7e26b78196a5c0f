#pragma once

// DialogContent: the radix skin entity over a behaviour-only dialog. Each
// render works out the panel's look from the radix Theme global and writes
// it into the dialog in one update, then stands the dialog in its place:
//
//   size   padding   corners
//    0     s3        radius step 4
//    1     s4        radius step 4
//    2     s5        radius step 5
//    3     s6        radius step 5
//
// on the solid panel colour with shadow level 2 (replacing any shadows),
// and a side margin of s4, written every render, so a narrow window leaves
// at least that much free on either side of the centred panel. The spacing
// is the theme's by its scaling flag.
//
// Dismissal travels through two one-shot links: the skin's first
// DismissEvent is emitted again by the dialog, the dialog's first
// DismissCompletedEvent again by the skin. What the dialog dismisses itself
// (escape, the backdrop) reaches the skin only as the completion.

#include <string_view>
#include <utility>

#include "headless/dialog/dialog_content.h"
#include "headless/skin/skin_wrapper.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/style/style.h"

namespace radix_themes::components::dialog {

using headless::dialog::SharedDialogContentState;
using zuda::style::StyleRefinement;

// The radix look of the dialog's parts.
struct DialogSkin {
  // The solid panel colour and shadow level 2.
  StyleRefinement refine_dialog_content_polychromy(StyleRefinement style, const xtheme::Theme& theme) const;
  // Font size and line height step 2, gray 12.
  StyleRefinement refine_dialog_p_typography(StyleRefinement style, const xtheme::Theme& theme) const;
  // Font size and line height step 5, bold, gray 12.
  StyleRefinement refine_dialog_title_typography(StyleRefinement style, const xtheme::Theme& theme) const;
};

static_assert(headless::dialog::DialogContentPolychromy<DialogSkin, xtheme::Theme>);
static_assert(headless::dialog::DialogPTypography<DialogSkin, xtheme::Theme>);
static_assert(headless::dialog::DialogTitleTypography<DialogSkin, xtheme::Theme>);

// The panel's style for one frame: the geometry of the dialog's size, then
// the colours.
StyleRefinement dialog_panel_style(const headless::dialog::DialogContentState& state, const xtheme::Theme& theme);

class DialogContent {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::dialog::dialog_content::DialogContent";
  using Wrapped = headless::dialog::DialogContent;
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;

  static DialogContent new_with_entity(zuda::entity::Entity<Wrapped> dialog, zuda::entity::Context<DialogContent>& cx);

  const SharedDialogContentState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Wrapped>& dialog() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Wrapped> render(zuda::window::Window& window, zuda::entity::Context<DialogContent>& cx);

 private:
  explicit DialogContent(headless::skin::SkinWrapper<Wrapped, SharedDialogContentState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Wrapped, SharedDialogContentState> wrapper_;
};

// A new skin entity over `dialog`.
zuda::entity::Entity<DialogContent> dialog_content_entity_with_entity(
    zuda::entity::Entity<headless::dialog::DialogContent> dialog, zuda::app::App& app);

}  // namespace radix_themes::components::dialog
