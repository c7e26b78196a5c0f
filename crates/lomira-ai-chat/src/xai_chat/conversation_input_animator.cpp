/*
 * Builds the three animators that carry the chat input from the middle of the window to its
 * bottom: one for the top inset, one for the width limit, one for the line above it. Each has two
 * steps, a resting scene that ignores progress and a played scene that follows it. The slide's
 * completion sends the border animator on, so the line fades in after the input has arrived.
 * Placement is worked out anew on every frame from the window's state, which the scenes hold
 * weakly. The border must exist before the top animator, which keeps a handle to it.
 */
#include "lomira_ai_chat/xai_chat/conversation_input_animator.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "headless/text_input/text_input_viewport.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {
namespace {

using geometry::Pixels;
using zuda::animation::Animation;
using zuda::animation::AnimatorScene;
using zuda::components::Div;

// Each played scene lasts this long. The border starts when the slide completes, so slide and fade
// together take about 1000 ms.
constexpr std::uint64_t kSceneMillis = 500;

Animation at_rest() { return Animation(); }
Animation played() {
  return Animation().set_duration_millis(kSceneMillis).on_easing(zuda::animation::easing::ease_in_sine);
}

// 0 gives 1; 1 gives none.
template <typename Step>
std::optional<Step> next_step(const Step& step, zuda::App&) {
  // Relies on the first enumerator of every step type being 0 and the second 1. The second step
  // has no successor, so an animator stays there until it is reset.
  if (static_cast<std::uint8_t>(step) == 0) return static_cast<Step>(1);
  return std::nullopt;
}

// Position absolute, every inset 0, then the top inset `top`.
void place_at_top(Div& box, Pixels top) {
  box.style().position = zuda::style::Position::Absolute;
  // The top inset has to be set after this call, which would otherwise put it back to 0.
  box.inset_0_();
  box.style().inset.top = geometry::Length(top);
}

// The placement of this frame; none once the window's state is gone.
std::optional<ConversationInputPlacement> placement(const zuda::WeakEntity<AIChatWindowState>& window_state,
                                                    const zuda::window::Window& window, const zuda::App& app) {
  // Read on each frame, so a resized window or another row of text moves the input even while it
  // slides. The handle is weak: a scene that outlives the window's state then leaves the box
  // unplaced.
  const auto state = window_state.upgrade();
  if (!state) return std::nullopt;
  const AIChatWindowState& shown = state->read(app);
  const std::size_t rows =
      headless::text_input::compute_row_count(*shown.conversation_input_text_area.read(app).state()->borrow());
  return ConversationInputPlacement{.viewport_height = window.viewport_size().height,
                                    .title_bar_height = shown.title_bar_height,
                                    .input_height = conversation_input_height(rows)};
}

// The box fills its parent up to the limit: in a narrow window the parent's width decides, and in
// a wide one the box grows as the limit does.
void limit_width(Div& box, float eased) {
  box.w_full_();
  box.style().max_size.width = geometry::Length(widening_max_width(eased));
}

void top_border(Div& box, color::Hsla color) {
  // Both border scenes set this same width and differ in colour alone, so the content does not
  // shift when the line appears.
  box.style().border_widths.top = geometry::AbsoluteLength(geometry::px_1());
  box.style().border_color = color;
}

// Resets the scenes as well as the step, since each scene has state of its own that a change of
// step would leave behind. The cast names the first step by its value 0, as next_step does.
template <typename Animator>
void reset_animator(const zuda::Entity<Animator>& animator, zuda::App& app) {
  animator.update(app, [](Animator& shown, zuda::Context<Animator>&) {
    for (auto& [step, scene] : shown.scenes) scene.reset();
    shown.step = static_cast<typename decltype(shown.step)::value_type>(0);
  });
}

zuda::Entity<ConversationInputSectionBorderAnimator> conversation_input_section_border_animator_entity(
    zuda::App& app) {
  using Step = ConversationInputSectionBorderAnimatorStep;
  return app.new_entity<ConversationInputSectionBorderAnimator>([](auto&) {
    ConversationInputSectionBorderAnimator animator;
    animator.step = Step::ConversationInputSectionBorderInvisible;
    animator.scenes.emplace(Step::ConversationInputSectionBorderInvisible,
                            AnimatorScene<Div>(at_rest()).on_animate([](Div& box, auto&, zuda::App&, float) {
                              top_border(box, color::transparent_black());
                            }));
    animator.scenes.emplace(Step::ConversationInputSectionBorderVisible,
                            AnimatorScene<Div>(played()).on_animate([](Div& box, auto&, zuda::App& app, float eased) {
                              // The theme is read on each frame, so a theme changed during the
                              // fade shows at once.
                              const color::Hsla line = app.global<lomira_ui::xtheme::Theme>().border_color();
                              top_border(box, fading_border_color(line, eased));
                            }));
    animator.step_fn = next_step<Step>;
    return animator;
  });
}

zuda::Entity<ConversationInputWidthAnimator> conversation_input_width_animator_entity(zuda::App& app) {
  using Step = ConversationInputWidthAnimatorStep;
  return app.new_entity<ConversationInputWidthAnimator>([](auto&) {
    ConversationInputWidthAnimator animator;
    animator.step = Step::ConversationInputWidthCompact;
    animator.scenes.emplace(Step::ConversationInputWidthCompact,
                            AnimatorScene<Div>(at_rest()).on_animate([](Div& box, auto&, zuda::App&, float) {
                              // 0 is also where the expanded scene begins, so the width does not
                              // jump when the step changes.
                              limit_width(box, 0.0f);
                            }));
    animator.scenes.emplace(Step::ConversationInputWidthExpanded,
                            AnimatorScene<Div>(played()).on_animate([](Div& box, auto&, zuda::App&, float eased) {
                              limit_width(box, eased);
                            }));
    animator.step_fn = next_step<Step>;
    return animator;
  });
}

}  // namespace

// The switch has no default, which lets the compiler warn of an enumerator without a name. The
// last return serves values cast from outside the enumeration.
std::string_view debug_name(ConversationInputSectionTopAnimatorStep step) {
  switch (step) {
    case ConversationInputSectionTopAnimatorStep::ConversationInputSectionTopMiddle:
      return "ConversationInputSectionTopMiddle";
    case ConversationInputSectionTopAnimatorStep::ConversationInputSectionTopBottom:
      return "ConversationInputSectionTopBottom";
  }
  return "ConversationInputSectionTopAnimatorStep(?)";
}

std::string_view debug_name(ConversationInputWidthAnimatorStep step) {
  switch (step) {
    case ConversationInputWidthAnimatorStep::ConversationInputWidthCompact:
      return "ConversationInputWidthCompact";
    case ConversationInputWidthAnimatorStep::ConversationInputWidthExpanded:
      return "ConversationInputWidthExpanded";
  }
  return "ConversationInputWidthAnimatorStep(?)";
}

std::string_view debug_name(ConversationInputSectionBorderAnimatorStep step) {
  switch (step) {
    case ConversationInputSectionBorderAnimatorStep::ConversationInputSectionBorderInvisible:
      return "ConversationInputSectionBorderInvisible";
    case ConversationInputSectionBorderAnimatorStep::ConversationInputSectionBorderVisible:
      return "ConversationInputSectionBorderVisible";
  }
  return "ConversationInputSectionBorderAnimatorStep(?)";
}

// An empty input counts as one row, so the height never falls below 156 px: 0 and 1 rows give 130
// + 26 = 156, and 3 rows give 130 + 78 = 208.
Pixels conversation_input_height(std::size_t rows) {
  return geometry::px(130.0f + static_cast<float>(std::max<std::size_t>(rows, 1)) * 26.0f);
}

// The limit runs from 32 rem at 0 to 48 rem at 1.
geometry::Rems widening_max_width(float eased) { return geometry::rems(32.0f).interpolate(geometry::rems(48.0f), eased); }

// Progress serves as the alpha: at 0 the line is as invisible as in the resting scene, so the fade
// starts without a flash.
color::Hsla fading_border_color(color::Hsla border_color, float eased) { return border_color.set_alpha(eased); }

zuda::Entity<ConversationInputSectionTopAnimator> conversation_input_section_top_animator_entity(
    zuda::Entity<ConversationInputSectionBorderAnimator> border_animator,
    zuda::WeakEntity<AIChatWindowState> window_state, zuda::App& app) {
  using Step = ConversationInputSectionTopAnimatorStep;
  // Both scenes take their own copy of the weak handle, while the border handle is moved into the
  // completion callback. That callback therefore keeps the border animator alive.
  return app.new_entity<ConversationInputSectionTopAnimator>([&](auto&) {
    ConversationInputSectionTopAnimator animator;
    animator.step = Step::ConversationInputSectionTopMiddle;
    animator.scenes.emplace(
        Step::ConversationInputSectionTopMiddle,
        AnimatorScene<Div>(at_rest()).on_animate(
            [window_state](Div& box, zuda::window::Window& window, zuda::App& a, float) {
              // The resting scene ignores progress but still places the box on every frame, which
              // keeps it centred as the window or the text grows.
              if (const auto at = placement(window_state, window, a)) place_at_top(box, at->centred_top());
            }));
    animator.scenes.emplace(
        Step::ConversationInputSectionTopBottom,
        AnimatorScene<Div>(played())
            .on_animate([window_state](Div& box, zuda::window::Window& window, zuda::App& a, float eased) {
              if (const auto at = placement(window_state, window, a)) place_at_top(box, at->sliding_top(eased));
            })
            .on_complete([border_animator = std::move(border_animator)](Div&, zuda::window::Window&, zuda::App& a) {
              border_animator.update(a, [](ConversationInputSectionBorderAnimator& border, auto& cx) {
                border.transit(cx);
              });
            }));
    animator.step_fn = next_step<Step>;
    return animator;
  });
}

ConversationInputAnimator ConversationInputAnimator::new_(zuda::WeakEntity<AIChatWindowState> window_state,
                                                          zuda::App& app) {
  auto border = conversation_input_section_border_animator_entity(app);
  // The border handle is copied here, not moved, because the result needs it too. Both handles
  // name one entity, so the border that the slide sets off is the one the caller draws.
  auto top = conversation_input_section_top_animator_entity(border, std::move(window_state), app);
  auto width = conversation_input_width_animator_entity(app);
  return ConversationInputAnimator{
      .width_animator = std::move(width), .top_animator = std::move(top), .border_animator = std::move(border)};
}

// Sets the steps directly instead of going through transit. The border's step is left alone: in
// this code the completion of the bottom scene is what moves it on.
void ConversationInputAnimator::show_at_bottom(zuda::App& app) const {
  top_animator.update(app, [](ConversationInputSectionTopAnimator& top, auto&) {
    top.step = ConversationInputSectionTopAnimatorStep::ConversationInputSectionTopBottom;
  });
  width_animator.update(app, [](ConversationInputWidthAnimator& width, auto&) {
    width.step = ConversationInputWidthAnimatorStep::ConversationInputWidthExpanded;
  });
}

// The border is reset along with the other two; left at its second step, it would keep its line
// while the input is back in the middle.
void ConversationInputAnimator::reset(zuda::App& app) const {
  reset_animator(border_animator, app);
  reset_animator(top_animator, app);
  reset_animator(width_animator, app);
}

}  // namespace lomira_ai_chat::xai_chat
