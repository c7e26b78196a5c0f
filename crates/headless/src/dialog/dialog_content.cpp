/*
 * Supplies the dialog-specific parts of a modal panel: its animation, centring, size-dependent
 * geometry and key bindings. The shared popper helpers do the rendering and call back into the
 * small lambdas here for whatever differs. Rendering builds the animated panel first and then
 * hands it to render_modal_content, which wraps it with the anchor settings.
 */
#include "headless/dialog/dialog_content.h"

#include <utility>

#include "geometry/length.h"
#include "geometry/rems.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace headless::dialog {

namespace {
constexpr popper::ModalPanelKind kPanel{.key_context = kDialogContentKeyContext,
                                        .animation_id = "DialogContent",
                                        .log_target = "headless::components::dialog::xrender",
                                        .exit_message = "dialog content, notify dismiss completed event"};
}  // namespace

DialogContentState DialogContentState::new_(zuda::app::App& app) { return DialogContentState(app); }

zuda::entity::Entity<DialogContent> dialog_content_entity(zuda::app::App& app) {
  return popper::dismissable_content_entity<DialogContent>(
      app, zuda::util::make_shared_cell<DialogContentState>(DialogContentState::new_(app)));
}

// As p goes from 0 to 1, an opening dialog fades in while its top offset goes from -2 rem to 0. A
// dismissed one fades out while the offset goes from 0 to 2 rem, so it keeps moving the same way
// instead of turning back. At p = 0.5 the results are {0.5, -1} and {0.5, 1}.
DialogPanelFrame dialog_panel_frame(bool dismissed, float p) {
  if (dismissed) return {1.0f - p, 2.0f * p};
  return {p, 2.0f * p - 2.0f};
}

zuda::element::AnyElement render_dialog_content(const SharedDialogContentState& state, zuda::window::Window& window,
                                                zuda::entity::Context<DialogContent>& cx) {
  return popper::render_modal_panel<xaction::Cancel>(
      state, kPanel,
      [](zuda::style::StyleRefinement& style, bool dismissed, float p) {
        const DialogPanelFrame frame = dialog_panel_frame(dismissed, p);
        style.opacity = frame.opacity;
        style.inset.top = geometry::Length(geometry::Rems(frame.top_rems));
      },
      window, cx);
}

zuda::element::AnyElement DialogContent::render(zuda::window::Window& window,
                                                zuda::entity::Context<DialogContent>& cx) {
  return popper::render_modal_content(
      state(), render_dialog_content(state(), window, cx),
      [](popper::PopperAnchor& anchor, const DialogContentState& dialog) {
        // Both centring values come from the dialog state, so they have to be set there before the
        // render that should use them.
        anchor.center_px = dialog.center_margin;
        anchor.center_width = dialog.center_width;
      },
      cx.entity_id(), window, cx.app());
}

zuda::style::StyleRefinement refine_dialog_content_geometry(zuda::style::StyleRefinement style,
                                                            const DialogContentState& state,
                                                            std::span<const geometry::AbsoluteLength> spacing,
                                                            std::span<const geometry::AbsoluteLength> radius) {
  struct Row {
    std::size_t padding;
    std::size_t radius;
  };
  static constexpr Row kRows[] = {{2, 3}, {3, 3}, {4, 4}, {5, 4}};
  // Sizes above 3 use the last row: size 9 reads spacing[5] and radius[4]. The spans are indexed
  // without a bounds check, so callers must pass at least six spacings and five radii to cover
  // every size.
  const Row row = kRows[state.size < 4 ? state.size : 3];
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(spacing[row.padding]);
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius[row.radius]);
  return style;
}

// Uses the same key context and Cancel action as the rendered panel; the two must stay in step for
// the keys to reach it.
std::vector<zuda::keymap::KeyBinding> key_bindings() {
  return popper::modal_key_bindings<xaction::Cancel>(kDialogContentKeyContext);
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::dialog
