#include "lomira_ai_chat/xai_chat/conversation_input_animator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "xruntime/runtime.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::xai_chat {
namespace {

using namespace std::chrono_literals;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using zuda::components::Div;
using zuda::components::div;

TEST(ConversationInputPlacement, TheTopInsetAlongTheSlide) {
  struct Case {
    float viewport_height;
    std::size_t rows;
    float eased;
    float top;
  };
  // h = 130 + max(rows, 1) × 26; centred (H − 48 − h) / 2, bottom H − 48 − h.
  const Case cases[] = {
      {600, 1, 0.0f, 198},     // where the centred input stood
      {600, 0, 0.0f, 198},     // no row counts as one
      {600, 1, 0.5f, 297},
      {600, 1, 1.0f, 396},     // at the bottom
      {600, 3, 1.0f, 344},     // a taller input stands higher
      {150, 1, 0.0f, -27},     // a window lower than the input: negative,
      {150, 1, 1.0f, -54},     // used as it is
  };
  for (const Case& c : cases) {
    const ConversationInputPlacement placement{.viewport_height = px(c.viewport_height),
                                               .title_bar_height = px(48),
                                               .input_height = conversation_input_height(c.rows)};
    EXPECT_FLOAT_EQ(placement.sliding_top(c.eased).value, c.top)
        << "H " << c.viewport_height << ", rows " << c.rows << ", progress " << c.eased;
  }
}

// The conversation input's frame in small, in the test window (its
// viewport H px high): the top animator's box at the window's top left, the
// border animator's box in it, the width animator's 156 px high box (one
// row's input) in that; each frame records where the top and width boxes
// were laid out. Centred, the top inset is (H − 48 − 156) / 2; at the
// bottom, twice that.
class InputScene {
 public:
  using TopStep = ConversationInputSectionTopAnimatorStep;
  using WidthStep = ConversationInputWidthAnimatorStep;
  using BorderStep = ConversationInputSectionBorderAnimatorStep;

  // The display's next frame, `after` later.
  void frame_after(std::chrono::nanoseconds after) {
    scenario.platform().dispatcher().advance_clock(after);
    scenario.frame();
  }
  // An opening or a reset, then the redraw that the section switch around it
  // brings.
  void show_at_bottom() {
    scenario.update([&](zuda::Window&, zuda::App& app) { animator(app).show_at_bottom(app); });
    scenario.redraw();
  }
  void reset() {
    scenario.update([&](zuda::Window&, zuda::App& app) { animator(app).reset(app); });
    scenario.redraw();
  }

  float top() const { return top_box->origin.y.value; }
  float centred_top() {
    return scenario.update([](zuda::Window& window, zuda::App&) {
      return (window.viewport_size().height.value - 48.0f - 156.0f) * 0.5f;
    });
  }
  float width() const { return width_box->size.width.value; }
  std::optional<TopStep> top_step() {
    return scenario.update([&](zuda::Window&, zuda::App& app) { return animator(app).top_animator.read(app).step; });
  }
  // The border animator's step, and whether its scene has played to the end.
  std::pair<std::optional<BorderStep>, bool> border() {
    return scenario.update([&](zuda::Window&, zuda::App& app) {
      const auto& border = animator(app).border_animator.read(app);
      return std::pair(border.step, border.scenes.at(*border.step).completed());
    });
  }

 private:
  const ConversationInputAnimator& animator(zuda::App& app) { return state->read(app).conversation_input_animator; }

  Div build(zuda::Window& window, zuda::App& app) {
    if (!state) {
      auto config = app.new_entity<chat_app::AppConfigState>([](auto&) { return chat_app::AppConfigState{}; });
      state = new_window_state(config, window, app);
    }
    const auto& input = animator(app);
    input.width_animator.update(app, [](ConversationInputWidthAnimator& width, auto&) {
      Div box;
      box.style().size.height = geometry::Length(px(156));
      width.element.emplace(std::move(box));
    });
    input.border_animator.update(app, [&](ConversationInputSectionBorderAnimator& border, auto&) {
      border.element.emplace(div()
                                 .w_full()
                                 .stack_v()
                                 .on_children_prepainted([this](std::span<const Bounds<Pixels>> children, auto&...) {
                                   width_box = children[0];
                                 })
                                 .child(input.width_animator));
    });
    input.top_animator.update(app, [&](ConversationInputSectionTopAnimator& top, auto&) {
      top.element.emplace(div().stack_v().child(input.border_animator));
    });
    return zuda::testing::sized_box(800, 800)
        .on_children_prepainted([this](std::span<const Bounds<Pixels>> children, auto&...) { top_box = children[0]; })
        .child(input.top_animator);
  }

  static void setup(zuda::App& app) {
    xruntime::init(app);
    app.set_global(radix_themes::xtheme::Theme());
    app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                            quillet_ui::xtheme::Theme()));
  }

  std::optional<zuda::Entity<AIChatWindowState>> state;
  std::optional<Bounds<Pixels>> top_box;
  std::optional<Bounds<Pixels>> width_box;

 public:
  // Last: its first frame is drawn as it opens.
  zuda::testing::PointerScenario scenario{std::make_shared<zuda::testing::TestPlatform>(),
                                          [this](zuda::Window& window, zuda::App& app) { return build(window, app); },
                                          zuda::testing::ScenarioRoot::View, setup};
};

// Centred, 32 rem wide, no line.
void expect_at_rest(InputScene& scene) {
  EXPECT_EQ(scene.top_step(), InputScene::TopStep::ConversationInputSectionTopMiddle);
  EXPECT_EQ(scene.border().first, InputScene::BorderStep::ConversationInputSectionBorderInvisible);
  EXPECT_NEAR(scene.top(), scene.centred_top(), 1.0f);
  EXPECT_EQ(scene.width(), 512.0f);
}

// The slide and the widening over 0.5 s along the sine, the line over the
// next 0.5 s.
void expect_opening(InputScene& scene) {
  // Laid out on whole pixels.
  const float centred = scene.centred_top();
  scene.show_at_bottom();
  EXPECT_NEAR(scene.top(), centred, 1.0f) << "the slide starts where the input stood";
  EXPECT_EQ(scene.width(), 512.0f);
  scene.frame_after(250ms);
  // 1 − cos(π / 4) of the way.
  EXPECT_NEAR(scene.top(), centred + centred * 0.29289f, 1.0f);
  EXPECT_NEAR(scene.width(), 512.0f + 256.0f * 0.29289f, 1.0f);
  EXPECT_EQ(scene.border().first, InputScene::BorderStep::ConversationInputSectionBorderInvisible);
  scene.frame_after(250ms);
  EXPECT_NEAR(scene.top(), 2 * centred, 1.0f);
  EXPECT_EQ(scene.width(), 768.0f);
  EXPECT_EQ(scene.border(), std::pair(std::optional(InputScene::BorderStep::ConversationInputSectionBorderVisible), false))
      << "the line starts fading in as the slide ends";
  scene.frame_after(250ms);
  EXPECT_FALSE(scene.border().second);
  scene.frame_after(250ms);
  EXPECT_TRUE(scene.border().second) << "fully drawn 0.5 s after the slide";
}

TEST(ConversationInputAnimator, AnOpeningSlidesWidensThenDrawsTheLineAndAResetReplaysIt) {
  InputScene scene;
  expect_at_rest(scene);
  expect_opening(scene);

  scene.reset();
  expect_at_rest(scene);
  expect_opening(scene);
}

TEST(ConversationInputAnimator, OpeningAnotherConversationWhileOneIsShownReplaysNothing) {
  InputScene scene;
  scene.show_at_bottom();
  for (int frame = 0; frame < 4; ++frame) scene.frame_after(250ms);
  scene.show_at_bottom();
  EXPECT_NEAR(scene.top(), 2 * scene.centred_top(), 1.0f);
  EXPECT_EQ(scene.width(), 768.0f);
  EXPECT_EQ(scene.border(), std::pair(std::optional(InputScene::BorderStep::ConversationInputSectionBorderVisible), true));
}

}  // namespace
}  // namespace lomira_ai_chat::xai_chat
