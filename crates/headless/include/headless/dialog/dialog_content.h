#pragma once

// DialogContent: a modal panel centred in the window over a dimmed
// backdrop, opened by a PopperRoot configured with a centre anchor.
//
// Its state (DialogContentState) is shared between the entity, the skin's
// wrapper and the application: the panel's style and style callback, the
// centre anchor's width and margin (handed to the anchor at every render),
// the focus handle, the child builder, the size row of the skin's geometry,
// and the dismissed flag.
//
// Opening: the panel fades in and drops from -2 rem to its place over
// 150 ms while the backdrop fades in. "escape" ("dialog_content::Cancel" in
// "DialogContent") with the focus in the panel, or a click on the backdrop,
// emits DismissEvent; the dialog marks itself dismissed (for good), the
// panel fades out moving 2 rem further down with the backdrop fading out,
// and at the end DismissCompletedEvent is emitted once: the popper root
// then removes the dialog. Later DismissEvents change nothing.
//
// The render borrows the state exclusively while it calls the child
// builder and the style callback: neither may borrow the dialog's state.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/definite_length.h"
#include "geometry/pixels.h"
#include "headless/popper/dismissable_content.h"
#include "headless/popper/modal_panel.h"
#include "headless/popper/popper_anchor.h"
#include "zuda/action/action.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/window.h"

namespace headless::dialog {

namespace xaction {
ZUDA_ACTIONS(dialog_content, Cancel)
}

inline constexpr std::string_view kDialogContentKeyContext = "DialogContent";

// The panel's fields (modal_panel.h), the centre anchor's and the size row.
struct DialogContentState : popper::ModalPanelState {
  using ModalPanelState::ModalPanelState;

  std::optional<geometry::Pixels> center_margin;  // the centre anchor's center_px
  geometry::DefiniteLength center_width = geometry::px(0);
  std::uint8_t size = 2;  // 0..3: the geometry row

  static DialogContentState new_(zuda::app::App& app);
};
using SharedDialogContentState = zuda::util::SharedCell<DialogContentState>;

// The dialog's target for its "cancel" line.
struct DialogContentLikeLog {
  static constexpr std::string_view target = "headless::components::dialog::dialog_content_like";
};

// The dialog's builders over Self::state_ref_mut().
template <typename Self>
class DialogContentLike : public popper::ModalContentLike<Self, DialogContentLikeLog> {
 public:
  Self& set_style_(zuda::style::StyleRefinement style) {
    this->self().state_ref_mut()->style = std::move(style);
    return this->self();
  }
};

class DialogContent : public DialogContentLike<DialogContent>, public popper::DismissableContent<DialogContentState> {
 public:
  static constexpr std::string_view type_name = "headless::components::dialog::dialog_content::DialogContent";
  static constexpr std::string_view kLogTarget = "headless::components::dialog::dialog_content";

  using DismissableContent::DismissableContent;

  // The backdrop, then the centred panel.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<DialogContent>& cx);
};

// A new dialog subscribed to its own DismissEvent.
zuda::entity::Entity<DialogContent> dialog_content_entity(zuda::app::App& app);

// The panel: the animated box (see above).
zuda::element::AnyElement render_dialog_content(const SharedDialogContentState& state, zuda::window::Window& window,
                                                zuda::entity::Context<DialogContent>& cx);

// The panel's opacity and top inset (in rems) at linear progress `p`.
struct DialogPanelFrame {
  float opacity;
  float top_rems;
};
DialogPanelFrame dialog_panel_frame(bool dismissed, float p);

// Padding and corner radius by size, from the skin's spacing and radius
// scales (0: s[2], r[3]; 1: s[3], r[3]; 2: s[4], r[4]; 3: s[5], r[4]).
zuda::style::StyleRefinement refine_dialog_content_geometry(zuda::style::StyleRefinement style,
                                                            const DialogContentState& state,
                                                            std::span<const geometry::AbsoluteLength> spacing,
                                                            std::span<const geometry::AbsoluteLength> radius);

// A skin's looks of the dialog's parts: operations of a skin type T for its
// theme that take a refinement by value and return it with the skin's
// fields set. The panel's colours; the text of a paragraph and of a title
// inside the panel.
template <typename T, typename Theme>
concept DialogContentPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const Theme& theme) {
  { skin.refine_dialog_content_polychromy(std::move(style), theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept DialogPTypography = requires(const T& skin, zuda::style::StyleRefinement style, const Theme& theme) {
  { skin.refine_dialog_p_typography(std::move(style), theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept DialogTitleTypography = requires(const T& skin, zuda::style::StyleRefinement style, const Theme& theme) {
  { skin.refine_dialog_title_typography(std::move(style), theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

std::vector<zuda::keymap::KeyBinding> key_bindings();
// Pushes key_bindings() into the keymap and refreshes every window.
void init(zuda::app::App& app);

}  // namespace headless::dialog
