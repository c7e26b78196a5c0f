#pragma once

// RichText<C>: the rich text component, the value of its entity, generic
// over the skin's component type C (rich_text_state.h), and its element.
//
// The entity renders a box around a RichTextElement<C>, which draws the
// document in three phases:
//
//   request layout  walks the markups with the skin's hooks
//                   (rich_text_component_builder.h) into the root component
//                   and the frame's layout index, and lays the root out
//                   under a node of the default style; a long document by
//                   the plan of its kept blocks (rich_text_blocks.h), which
//                   leaves out what the window cannot show;
//   prepaint        a hitbox over its bounds that blocks nothing below, the
//                   state's focus handle on its dispatch node, the root;
//                   then the kept blocks learn their sizes and the part in
//                   view (another frame is asked for when they stood wrong),
//                   the selection's ends are placed on the new layout and a
//                   pending autoscroll is asked of the window;
//   paint           the "RichText" key context and the two copy actions,
//                   the pointing hand over links and the three mouse
//                   listeners, the root (the kept blocks then learn where
//                   their boxes painted), then the selection over it.
//
// Listeners hold the state and a copy of the frame's layout index: they
// answer in the coordinates of the frame the user saw. Everything runs on
// the main thread, inside the window's frame cycle and its input dispatch.

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "headless/rich_text/rich_text_actions.h"
#include "headless/rich_text/rich_text_component_builder.h"
#include "headless/rich_text/rich_text_layout.h"
#include "headless/rich_text/rich_text_state.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/cursor_style.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/output_record.h"
#include "zuda/window/window.h"

namespace headless::rich_text {

template <RichTextComponentLike C>
class RichTextElement;

template <RichTextComponentLike C>
class RichText : public RichTextLike<RichText<C>>, public RichTextLikeComponent<RichText<C>, C> {
 public:
  static constexpr std::string_view type_name = "headless::components::rich_text::RichText";

  RichText(zuda::util::SharedCell<RichTextState> state,
           zuda::util::SharedCell<RichTextStateComponent<C>> state_component)
      : state_(std::move(state)), state_component_(std::move(state_component)) {}

  const zuda::util::SharedCell<RichTextState>& state() const { return state_; }
  const zuda::util::SharedCell<RichTextStateComponent<C>>& state_component() const { return state_component_; }
  auto state_ref_mut() { return state_->borrow_mut(); }

  // Replaces the document; the caller converted `text` into `markups`
  // (markdown.h). The selection and everything else stay.
  void set_text_(xstd::SharedString text, SharedRichTextMarkups markups) {
    auto state = state_->borrow_mut();
    state->text = std::move(text);
    state->rich_text_markups = std::move(markups);
  }

  zuda::components::Div render(zuda::window::Window&, zuda::entity::Context<RichText>& cx) {
    return zuda::components::div().child(RichTextElement<C>(cx.entity()));
  }

 private:
  zuda::util::SharedCell<RichTextState> state_;
  zuda::util::SharedCell<RichTextStateComponent<C>> state_component_;
};

template <RichTextComponentLike C>
class RichTextElement {
 public:
  struct RequestLayoutState {
    zuda::element::AnyElement element;  // the root component
    RichTextLayout rich_text_layout;
    std::shared_ptr<RichTextBlocks::Frame> blocks_frame;
  };
  using PrepaintState = zuda::hitbox::Hitbox;

  explicit RichTextElement(zuda::entity::Entity<RichText<C>> entity) : entity_(std::move(entity)) {}

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }

  zuda::element::LayoutRequest<RequestLayoutState> request_layout(const zuda::element::UniqueElementId*,
                                                                  zuda::window::Window& window,
                                                                  zuda::app::App& app) {
    const RichText<C>& rich_text = entity_.read(app);
    state_ = rich_text.state();
    RichTextDocument document;
    {
      auto state = state_->borrow();
      document = {state->text, state->rich_text_markups, state->root_style};
      blocks_ = state->blocks;
    }
    const RichTextStateComponent<C> hooks = *rich_text.state_component()->borrow();
    const std::span<const RichTextMarkup> markups = *document.rich_text_markups;
    const zuda::style::TextStyle text_style = window.text_style();
    const geometry::Pixels rem_size = window.rem_size();
    // Kept blocks replay unless something besides the document may have
    // changed what they show.
    const bool replays = !window.refreshing_whole() && !window.is_view_notified(entity_.entity_id());
    std::shared_ptr<RichTextBlocks::Frame> frame =
        blocks_->start_frame(document.text, markups, text_style, rem_size, replays);
    std::optional<BuiltRichText> built;
    if (zuda::window::reads_entities(app, [&] { built = build_rich_text<C>(document, hooks, app, frame.get()); })) {
      frame->set_walk_read_entities();
    }
    blocks_->take_walk(*frame, document.text, text_style, rem_size);
    const zuda::layout::LayoutId root = built->element.request_layout(window, app);
    const zuda::layout::LayoutId id = window.request_layout(zuda::style::Style{}, root, app);
    return {id, {std::move(built->element), std::move(built->rich_text_layout), std::move(frame)}};
  }

  zuda::hitbox::Hitbox prepaint(const zuda::element::UniqueElementId*,
                                const geometry::Bounds<geometry::Pixels>& bounds, RequestLayoutState& laid_out,
                                zuda::window::Window& window, zuda::app::App& app) {
    const zuda::focus::FocusHandle focus_handle = state_->borrow()->focus_handle;
    const zuda::hitbox::Hitbox hitbox = window.insert_hitbox(bounds, zuda::hitbox::HitboxBehavior::Normal);
    window.set_focus_handle(focus_handle);
    laid_out.blocks_frame->set_element_bounds(bounds);
    laid_out.element.prepaint(window, app);
    if (blocks_->finish_frame(*laid_out.blocks_frame, bounds, window.content_mask().bounds)) {
      // Drawn from what this frame found, the next one shows what it could not.
      app.defer([id = entity_.entity_id()](zuda::app::AppManager& manager) { manager.app().notify_entity(id); });
    }
    auto state = state_->borrow_mut();
    state->place_text_selection_(bounds, laid_out.rich_text_layout);
    state->autoscroll(laid_out.rich_text_layout, window);
    return hitbox;
  }

  void paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
             RequestLayoutState& laid_out, zuda::hitbox::Hitbox& hitbox, zuda::window::Window& window,
             zuda::app::App& app) {
    paint_copy_callbacks(laid_out.rich_text_layout, window);
    paint_mouse_callbacks(hitbox, laid_out.rich_text_layout, window);
    laid_out.element.paint(window, app);
    blocks_->finish_paint(*laid_out.blocks_frame);
    state_->borrow()->text_selection.paint(window.paint_context());
  }

 private:
  // The key context and the two copy actions, in the bubble phase.
  void paint_copy_callbacks(const RichTextLayout& layout, zuda::window::Window& window) {
    zuda::keymap::KeyContext context;
    context.add(xstd::SharedString::from_static(kRichTextKeyContext));
    window.set_key_context(std::move(context));
    window.on_action(xstd::TypeId::of<xaction::Copy>(),
                     [state = state_, layout](const zuda::action::Action&, zuda::dispatch::DispatchPhase phase,
                                              zuda::window::Window&, zuda::app::App& app) {
                       if (zuda::dispatch::is_bubble(phase)) state->borrow()->copy(layout, app);
                     });
    window.on_action(xstd::TypeId::of<xaction::CopyRichText>(),
                     [state = state_, layout](const zuda::action::Action&, zuda::dispatch::DispatchPhase phase,
                                              zuda::window::Window&, zuda::app::App& app) {
                       if (zuda::dispatch::is_bubble(phase)) state->borrow()->copy_rich_text(layout, app);
                     });
  }

  // The pointing hand over a link, and the mouse listeners; each change
  // they make notifies the entity, so the window draws it.
  void paint_mouse_callbacks(const zuda::hitbox::Hitbox& hitbox, const RichTextLayout& layout,
                             zuda::window::Window& window) {
    const bool is_link_hovered = state_->borrow()->is_link_hovered(hitbox, layout, window);
    if (is_link_hovered) window.set_cursor_style(zuda::style::CursorStyle::PointingHand, hitbox);
    const zuda::entity::EntityId id = entity_.entity_id();
    window.on_mouse_event<zuda::mouse::MouseDownEvent>(
        [state = state_, id, layout, hitbox](const zuda::mouse::MouseDownEvent& event,
                                             zuda::dispatch::DispatchPhase phase, zuda::window::Window& window,
                                             zuda::app::App& app) {
          if (state->borrow_mut()->on_mouse_down(event, phase, hitbox, layout, window)) app.notify_entity(id);
        });
    window.on_mouse_event<zuda::mouse::MouseMoveEvent>(
        [state = state_, id, layout, hitbox, is_link_hovered](const zuda::mouse::MouseMoveEvent& event,
                                                              zuda::dispatch::DispatchPhase phase,
                                                              zuda::window::Window& window, zuda::app::App& app) {
          if (state->borrow_mut()->on_mouse_move(event, phase, hitbox, is_link_hovered, layout, window)) {
            app.notify_entity(id);
          }
        });
    window.on_mouse_event<zuda::mouse::MouseUpEvent>(
        [state = state_, id, layout](const zuda::mouse::MouseUpEvent& event, zuda::dispatch::DispatchPhase phase,
                                     zuda::window::Window&, zuda::app::App& app) {
          if (state->borrow_mut()->on_mouse_up(event, phase, layout, app)) app.notify_entity(id);
        });
  }

  zuda::entity::Entity<RichText<C>> entity_;
  zuda::util::SharedCell<RichTextState> state_;  // read at request layout
  std::shared_ptr<RichTextBlocks> blocks_;        // the state's, read at request layout
};

}  // namespace headless::rich_text
