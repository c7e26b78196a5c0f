#pragma once

// DrawerContent: the radix skin entity over a behaviour-only drawer. Each
// render stores the window's viewport size in the drawer's state (the
// drawer spans it across its placement axis), works out the panel's look
// from the radix Theme global and writes it into the drawer in one update,
// then stands the drawer in its place:
//
//   padding   s1 for size 0, s2 for the others (the theme's spacing by its
//             scaling flag)
//   extent    along the placement axis by size; across it the viewport's
//   colours   the solid panel colour, shadow level 5 (replacing any shadows)
//
// Dismissal travels as the dialog's does (dialog/dialog_content.h).

#include <string_view>
#include <utility>

#include "headless/drawer/drawer_content.h"
#include "headless/skin/skin_wrapper.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/style/style.h"

namespace radix_themes::components::xdrawer {

using headless::drawer::SharedDrawerContentState;
using zuda::style::StyleRefinement;

// The radix look of the drawer's parts.
struct DrawerSkin {
  // The solid panel colour and shadow level 5.
  StyleRefinement refine_drawer_content_polychromy(StyleRefinement style, const xtheme::Theme& theme) const;
  // Bottom margin s3; one row, items centred, spread to both ends.
  StyleRefinement refine_drawer_title_geometry(StyleRefinement style, const xtheme::Theme& theme) const;
  // As the dialog's title: steps 5, bold, gray 12.
  StyleRefinement refine_drawer_title_typography(StyleRefinement style, const xtheme::Theme& theme) const;
};

static_assert(headless::drawer::DrawerContentPolychromy<DrawerSkin, xtheme::Theme>);
static_assert(headless::drawer::DrawerTitleGeometry<DrawerSkin, xtheme::Theme>);
static_assert(headless::drawer::DrawerTitleTypography<DrawerSkin, xtheme::Theme>);

// The panel's style for one frame: the geometry of the drawer's size,
// placement and stored viewport, then the colours.
StyleRefinement drawer_panel_style(const headless::drawer::DrawerContentState& state, const xtheme::Theme& theme);

class DrawerContent {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::xdrawer::drawer_content::DrawerContent";
  using Wrapped = headless::drawer::DrawerContent;
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;

  static DrawerContent new_from_entity(zuda::entity::Entity<Wrapped> drawer, zuda::entity::Context<DrawerContent>& cx);

  const SharedDrawerContentState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Wrapped>& drawer() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Wrapped> render(zuda::window::Window& window, zuda::entity::Context<DrawerContent>& cx);

 private:
  explicit DrawerContent(headless::skin::SkinWrapper<Wrapped, SharedDrawerContentState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Wrapped, SharedDrawerContentState> wrapper_;
};

// A new skin entity over `drawer`.
zuda::entity::Entity<DrawerContent> drawer_content_entity_from_entity(
    zuda::entity::Entity<headless::drawer::DrawerContent> drawer, zuda::app::App& app);

}  // namespace radix_themes::components::xdrawer
