#pragma once

// ConversationInputAnimator: how the conversation input arrives when a
// conversation opens. It does not jump from the middle of the page, where
// the new-conversation input stood: it slides down to the bottom of the
// window and widens at once, and once the slide is over a line fades in
// along its top edge. Three animators, one per property, each over a box the
// input builds at every render (it stores a fresh element before each):
//
//   top      Middle  (at rest)      the box's top inset: centred
//            Bottom  (0.5 s, sine)  centred → at the bottom; its end moves
//                                   the border animator on
//   width    Compact (at rest)      width 100 %, at most 32 rem
//            Expanded (0.5 s, sine) at most 32 → 48 rem
//   border   Invisible (at rest)    a 1 px top border, transparent
//            Visible (0.5 s, sine)  the kit theme's border colour, alpha 0 → 1
//
// The top inset is computed anew at every frame from the window's viewport
// height, the title bar's height and the input's height (its text area's
// row count), so a window resized mid-slide, or a text area that grows,
// bends the path; a window lower than the input gives a negative inset,
// used as it is.
//
// Who moves them (every step's successor is the next value, none after 1):
//   - show_at_bottom (a conversation opened or started, a thread added):
//     top and width set to step 1 directly, not transited; the next render
//     starts both scenes. A scene that already completed stays complete,
//     so opening another conversation while one is shown replays nothing.
//   - the end of the top's slide transits the border animator, which the
//     framework does only from a completed scene: the Invisible scene is
//     complete from its first render.
//   - reset (a new conversation, the open one deleted): all three back to
//     step 0 with every scene unplayed, border first; the next opening
//     plays the whole sequence again.
//
// The top animator's scenes reach the window state through a weak handle:
// the state owns the animators, and a strong handle there would keep a
// closed window's state, with its conversation and running replies, alive.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "zuda/Forward.h"
#include "zuda/animation/animator.h"
#include "zuda/components/div.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::xai_chat {

struct AIChatWindowState;

enum class ConversationInputSectionTopAnimatorStep : std::uint8_t {
  ConversationInputSectionTopMiddle,
  ConversationInputSectionTopBottom,
};
enum class ConversationInputWidthAnimatorStep : std::uint8_t {
  ConversationInputWidthCompact,
  ConversationInputWidthExpanded,
};
enum class ConversationInputSectionBorderAnimatorStep : std::uint8_t {
  ConversationInputSectionBorderInvisible,
  ConversationInputSectionBorderVisible,
};

std::string_view debug_name(ConversationInputSectionTopAnimatorStep step);
std::string_view debug_name(ConversationInputWidthAnimatorStep step);
std::string_view debug_name(ConversationInputSectionBorderAnimatorStep step);

}  // namespace lomira_ai_chat::xai_chat

namespace lomira_ai_chat::xai_chat {
// A step's text form is its debug name, which the framework's transition
// log prints.
template <typename Step>
struct AnimatorStepFormatter : fmt::formatter<std::string_view> {
  auto format(Step step, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(debug_name(step), ctx);
  }
};
}  // namespace lomira_ai_chat::xai_chat

template <>
struct fmt::formatter<lomira_ai_chat::xai_chat::ConversationInputSectionTopAnimatorStep>
    : lomira_ai_chat::xai_chat::AnimatorStepFormatter<lomira_ai_chat::xai_chat::ConversationInputSectionTopAnimatorStep> {
};
template <>
struct fmt::formatter<lomira_ai_chat::xai_chat::ConversationInputWidthAnimatorStep>
    : lomira_ai_chat::xai_chat::AnimatorStepFormatter<lomira_ai_chat::xai_chat::ConversationInputWidthAnimatorStep> {};
template <>
struct fmt::formatter<lomira_ai_chat::xai_chat::ConversationInputSectionBorderAnimatorStep>
    : lomira_ai_chat::xai_chat::AnimatorStepFormatter<
          lomira_ai_chat::xai_chat::ConversationInputSectionBorderAnimatorStep> {};

namespace lomira_ai_chat::xai_chat {

using ConversationInputSectionTopAnimator =
    zuda::animation::Animator<ConversationInputSectionTopAnimatorStep, zuda::components::Div>;
using ConversationInputWidthAnimator =
    zuda::animation::Animator<ConversationInputWidthAnimatorStep, zuda::components::Div>;
using ConversationInputSectionBorderAnimator =
    zuda::animation::Animator<ConversationInputSectionBorderAnimatorStep, zuda::components::Div>;

// Where the input stands in the area under the title bar.
struct ConversationInputPlacement {
  geometry::Pixels viewport_height;
  geometry::Pixels title_bar_height;
  geometry::Pixels input_height;

  // The free height above and below a centred input, halved.
  geometry::Pixels centred_top() const { return (viewport_height - title_bar_height - input_height) * 0.5f; }
  geometry::Pixels bottom_top() const { return viewport_height - title_bar_height - input_height; }
  // Along the slide from centred to the bottom at eased progress `eased`.
  geometry::Pixels sliding_top(float eased) const { return centred_top() + (bottom_top() - centred_top()) * eased; }
};

// The input's height for its text area's row count: 130 px and 26 px per
// row, at least one row.
geometry::Pixels conversation_input_height(std::size_t rows);

// The input's greatest width at eased progress `eased` of its widening.
geometry::Rems widening_max_width(float eased);

// The line above the input at eased progress `eased` of its fade.
color::Hsla fading_border_color(color::Hsla border_color, float eased);

struct ConversationInputAnimator {
  zuda::Entity<ConversationInputWidthAnimator> width_animator;
  zuda::Entity<ConversationInputSectionTopAnimator> top_animator;
  zuda::Entity<ConversationInputSectionBorderAnimator> border_animator;

  // The three at rest (Middle, Compact, Invisible), no scene played yet; made
  // border, top, width. `window_state` is the state being made.
  static ConversationInputAnimator new_(zuda::WeakEntity<AIChatWindowState> window_state, zuda::App& app);

  // Top and width to step 1, directly.
  void show_at_bottom(zuda::App& app) const;
  // All three to step 0 with every scene unplayed: border, top, width.
  void reset(zuda::App& app) const;
};

// The top animator of the input, reading the window's title bar and text
// area through `window_state` and transiting `border_animator` when its
// slide ends.
zuda::Entity<ConversationInputSectionTopAnimator> conversation_input_section_top_animator_entity(
    zuda::Entity<ConversationInputSectionBorderAnimator> border_animator,
    zuda::WeakEntity<AIChatWindowState> window_state, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
