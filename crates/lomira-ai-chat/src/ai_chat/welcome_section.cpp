/*
 * Draws the welcome page: an animated heading above two cards, one with links to a new
 * conversation and to the settings, the other with a rich text of resources. The rich text and the
 * heading's animator are entities made once in new_ and kept, while the heading box and the cards
 * are built again at every render. The heading reaches the screen through the animator: a render
 * stores the box there, and the animator's scenes change the box's bottom padding.
 */
#include "lomira_ai_chat/ai_chat/welcome_section.h"

#include <optional>
#include <utility>

#include "geometry/rems.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "lomira_ui/components/link.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/view.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::welcome_section {
namespace {

using geometry::Pixels;
using zuda::App;
using zuda::Context;
using zuda::animation::Animation;
using zuda::animation::AnimatorScene;
using zuda::components::Div;
using zuda::components::div;
using zuda::window::Window;
using Step = WelcomeTextAnimatorStep;

// The heading's line is its bottom border, so this padding is the distance between the text and
// the line when the animation starts.
constexpr Pixels kUnderlineGap{20.0f};

void set_bottom_padding(Div& heading, Pixels padding) {
  heading.style().padding.bottom = geometry::DefiniteLength(geometry::AbsoluteLength(padding));
}

// Takes a step of the theme's spacing and scales it: a step of 4 pixels with times 0.25 gives 1
// pixel. The step is used as an index without a check, so it must lie within the scale.
geometry::DefiniteLength space(const lomira_ui::xtheme::Theme& theme, std::size_t step, float times = 1.0f) {
  return geometry::DefiniteLength(geometry::AbsoluteLength(theme.space_scale()[step] * times));
}

void set_gap(Div& box, geometry::DefiniteLength gap) { box.style().gap.width = box.style().gap.height = gap; }

// The heading box, handed to the animator, which draws it this frame.
zuda::element::AnyElement welcome_text(const zuda::Entity<WelcomeTextAnimator>& animator, App& app) {
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();
  Div text = div().font_family(xstd::SharedString::from_static(kHeadingFamily));
  text.style().text.emplace().font_size = geometry::AbsoluteLength(geometry::Rems(2.0f));
  text = std::move(text).child("Welcome to Lomira AI Chat");
  Div heading = div().stack_h().child(std::move(text));
  heading.style().padding.left = heading.style().padding.right = space(theme, 3);
  heading.style().border_widths.bottom = geometry::AbsoluteLength(geometry::px(1.0f));
  heading.style().border_color = theme.border_color().fade(-0.5f);
  // The box must be in place before the animator's view is returned, since the scenes work on this
  // box and not on one of their own.
  animator.update(app, [&](WelcomeTextAnimator& shown, Context<WelcomeTextAnimator>&) { shown.element = std::move(heading); });
  return zuda::element::into_any_element(zuda::element::AnyView(animator));
}

// A card: its title, then what the caller adds.
Div cta_content(const char* title, const lomira_ui::xtheme::Theme& theme) {
  const auto& muted = theme.muted_color_scale().scale;
  Div heading = div().font_family(xstd::SharedString::from_static(kHeadingFamily));
  zuda::style::TextStyleRefinement& text = heading.style().text.emplace();
  text.font_weight = theme.font_weight_light();
  text.color = muted.step(9);
  heading.style().margin.bottom = geometry::Length(theme.space_scale()[0]);
  heading = std::move(heading).child(xstd::SharedString::from_static(title));

  Div card = div().stack_v();
  card.style().size.width = geometry::Length(geometry::Rems(14.0f));
  card.style().justify_content = xlayout::AlignContent::FlexStart;
  card.style().align_items = xlayout::AlignItems::FlexStart;
  card = std::move(card).child(std::move(heading)).bg(muted.step(2)).border_1();
  card.style().corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(theme.space_scale()[1]);
  card.style().padding.left = card.style().padding.right = space(theme, 6);
  card.style().padding.top = card.style().padding.bottom = space(theme, 4);
  set_gap(card, space(theme, 0, 0.25f));
  card.style().border_color = theme.border_color().fade(-0.5f);
  // The colour is copied out for the hover callback, which runs after this function's theme
  // reference has gone. It is one step along from the card's resting colour, step 2 to step 3.
  const color::Hsla hovered = muted.step(3);
  return std::move(card).hover([hovered](zuda::style::StyleRefinement style) { return std::move(style).bg(hovered); });
}

// A link with `id` and `label` that runs `on_click`.
template <typename F>
auto card_link(const char* id, const char* label, F on_click, App& app) {
  // The link gets its id before its click handler, as the handler goes on the stateful form. An id
  // should therefore differ between links drawn together.
  auto link = lomira_ui::components::link(app)
                  .child(xstd::SharedString::from_static(label))
                  .stateful(xstd::SharedString::from_static(id))
                  .on_click(std::move(on_click));
  // With both flags the link can take focus and be reached with the tab key, not just with the
  // mouse.
  link.interactivity().focusable = true;
  link.interactivity().tab_stop = true;
  return link;
}

}  // namespace

// Makes the animator that lets the heading's line rise to the text. It starts at Underlined and
// moves on by itself to Rising, where the steps end; both scenes do nothing but set the bottom
// padding.
zuda::Entity<WelcomeTextAnimator> welcome_text_animator_entity(App& app) {
  return app.new_entity<WelcomeTextAnimator>([](Context<WelcomeTextAnimator>&) {
    WelcomeTextAnimator animator;
    animator.auto_transit = true;
    animator.step = Step::Underlined;
    // Ignores the progress it is given and holds the full padding, so the line stays still during
    // this step.
    animator.scenes.emplace(Step::Underlined, AnimatorScene<Div>(Animation()).on_animate([](Div& heading, Window&, App&, float) {
      set_bottom_padding(heading, kUnderlineGap);
    }));
    // Over 250 milliseconds the padding shrinks from 20 to 0: at an eased value of 0.25 it is 15,
    // at 0.5 it is 10. It begins at the padding the first scene held, so the line does not jump
    // between the steps.
    animator.scenes.emplace(Step::Rising, AnimatorScene<Div>(Animation().set_duration_millis(250))
                                              .on_animate([](Div& heading, Window&, App&, float eased) {
                                                set_bottom_padding(heading, kUnderlineGap * (1.0f - eased));
                                              }));
    // Underlined leads to Rising, and Rising leads nowhere, so the animation runs one way and does
    // not loop.
    animator.step_fn = [](const Step& step, App&) -> std::optional<Step> {
      if (step == Step::Underlined) return Step::Rising;
      return std::nullopt;
    };
    return animator;
  });
}

// Makes the entities that must last across renders. Made in render instead, the animator would
// start again at its first step with each redraw.
WelcomeSection WelcomeSection::new_(zuda::Entity<xai_chat::AIChatWindowState> state,
                                    zuda::Entity<chat_app::AppState> app_state, Window& window,
                                    Context<WelcomeSection>& cx) {
  App& app = cx.app();
  zuda::Entity<WelcomeTextAnimator> animator = welcome_text_animator_entity(app);
  auto resources = app.new_entity<lomira_ui::rich_text::RichText>([&](Context<lomira_ui::rich_text::RichText>&) {
    return lomira_ui::rich_text::RichText(xstd::SharedString::from_static(kResourcesMarkdown), window, app);
  });
  // The root style is set once, as the rich text entity keeps it. Its width of 12 rems stays under
  // the card's 14.
  resources.update(app, [](lomira_ui::rich_text::RichText& text, Context<lomira_ui::rich_text::RichText>&) {
    text.on_root_style_(std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(
        [](zuda::style::StyleRefinement& style) {
          style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(geometry::px(1.0f)));
          style.size.width = geometry::Length(geometry::Rems(12.0f));
        }));
  });
  return WelcomeSection{
      .style = {},
      .resources_rich_text = std::move(resources),
      .welcome_text_animator = std::move(animator),
      .ai_chat_window_state = std::move(state),
      .app_state = std::move(app_state),
  };
}

zuda::element::AnyElement WelcomeSection::render(Window&, Context<WelcomeSection>& cx) {
  App& app = cx.app();
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();

  // The handle is copied so that the click callback below can own it and does not depend on this
  // section still being there.
  const auto content_tab = ai_chat_window_state.read(app).content_tab;
  // Both links capture handles by value rather than this, because a click comes after render has
  // returned. The first switches the content tab to the new conversation page, the second opens
  // the settings window with the app's state.
  Div getting_started =
      cta_content("Getting Started", theme)
          .child(card_link("Start Conversation", "Start Conversation",
                           [content_tab](const zuda::mouse::ClickEvent&, Window&, App& app) {
                             xai_chat::show_section(content_tab, xai_chat::AIChatContentTab::NewConversation, app);
                           },
                           app))
          .child(card_link("Open Settings", "Open Settings",
                           [app_state = this->app_state](const zuda::mouse::ClickEvent&, Window&, App& app) {
                             settings::new_settings_window(app_state, app);
                           },
                           app));
  // The card is new at each render, but the rich text in it is the same entity, so its content is
  // not made again.
  Div resources = cta_content("Resources", theme).child(resources_rich_text);

  Div cards = div();
  cards.style().display = xlayout::Display::Flex;
  cards.style().flex_direction = xlayout::FlexDirection::Row;
  set_gap(cards, space(theme, 5));
  cards = std::move(cards).child(std::move(getting_started)).child(std::move(resources));

  Div root = div().stack_v().bg(theme.content_bg());
  root.interactivity().element_id = zuda::element::ElementId(xstd::SharedString::from_static("WelcomeSection"));
  root.style().overflow.x = root.style().overflow.y = zuda::style::Overflow::Hidden;
  set_gap(root, space(theme, 7));
  // The card titles set a colour of their own, step 9, so this one is meant for the page's other
  // text.
  root.style().text.emplace().color = theme.muted_color_scale().scale.step(12);
  root = std::move(root).child(welcome_text(welcome_text_animator, app)).child(std::move(cards));
  root.interactivity().occlude_mouse();
  // The caller's style comes last, so the fields it sets win over the background, gap and overflow
  // chosen above.
  root.style().refine(style);
  return zuda::element::into_any_element(std::move(root));
}

}  // namespace lomira_ai_chat::ai_chat::welcome_section
