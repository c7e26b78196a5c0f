// The two conversation inputs' model selects in a window: what their
// triggers show, when the open conversation's opens a list, and a choice in
// the new conversation's reaching its trigger at the next frame.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ai_ui/provider_model_select/content.h"
#include "headless/testing/popper.h"
#include "lomira_ai_chat/ai_chat/conversation_input_section/provider_model_select.h"
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/actions_section/xprovider_model_select.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using ai::provider::Member;
using ai::provider::Provider;
using ai::provider::ProviderModel;
using zuda::App;
using zuda::Window;

// Longer than the trigger's 12 rem when shown in full.
constexpr std::string_view kLongModel = "a-model-whose-name-is-long-enough-to-widen-it";

// Uses the id as the name too, so the length of the id decides how wide the trigger gets when it
// shows the model.
ProviderModel offered_model(Member member, std::string_view id) {
  return ProviderModel(Provider(member, nullptr),
                       ai::api::LanguageModel{.id = xstd::SharedString(id), .name = xstd::SharedString(id),
                                              .is_enabled = true});
}

// One of the inputs' selects alone in a window, over a window state whose
// open conversation (id 1) has thread 1 of `kLongModel`, and an application
// state offering two models.
class ModelSelectWindow {
 public:
  using Build = std::function<zuda::AnyElement(ModelSelectWindow&, App&)>;

  // The scenario is set up first and the states afterwards in the body, because creating them
  // needs the scenario's window and app. The build function gets this object and can reach both
  // states through it.
  explicit ModelSelectWindow(Build build)
      : build_(std::move(build)),
        scenario_(
            [this](Window&, App& app) {
              zuda::components::Div root = zuda::testing::box_at(0, 0, 800, 600);
              // Until the body below has filled state_, a frame has nothing to show but the empty
              // root, and build_ must not run because it dereferences the states.
              if (!state_) return root;
              // The row sits low in the window at y 500, as a flex container for the single
              // select.
              zuda::components::Div row = zuda::testing::box_at(20, 500, 700, 40);
              row.style().display = zuda::style::Display::Flex;
              return std::move(root).child(std::move(row).child(build_(*this, app)));
            },
            [](App& app) {
              xruntime::init(app);
              app.set_global(radix_themes::xtheme::Theme());
              app.set_global(quillet_ui::xtheme::Theme());
              // Built from the two other themes, which are set as globals of their own just
              // before.
              app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix,
                                                      radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
            }) {
    scenario_.update([&](Window& window, App& app) {
      // Comes first: the model list is replaced inside this state, and the window state is made
      // from its config entity.
      app_state_ = chat_app::app_state_entity(nullptr, app);
      ai_ui::provider_model_select::replace_provider_models(
          app_state_->read(app).provider_model_vec_entity,
          {offered_model(Member::OpenAI, "gpt-4o"), offered_model(Member::Anthropic, kLongModel)}, app);
      state_ = xai_chat::new_window_state(app_state_->read(app).app_config_state_entity, window, app);
      zuda::Entity<xmodels::Conversation> conversation = state_->read(app).conversation_entity;
      // The id has to match the conversation_id of the thread added below.
      conversation.update(app, [](xmodels::Conversation& open, auto&) { open.id = 1; });
      zuda::model::VecEntity<xmodels::Thread> threads = conversation.read(app).thread_vec_entity;
      // Thread 1 names the second offered model by provider and model id, so a select given this
      // thread can show it.
      threads.add_entity_object(
          xmodels::Thread{.id = 1,
                          .conversation_id = 1,
                          .message_vec_entity = zuda::model::VecEntity<xmodels::Message>(app),
                          .settings = {.provider_id = xstd::SharedString("anthropic"),
                                       .model_id = xstd::SharedString(kLongModel)}},
          app);
    });
    // Draws again now that the states exist; this frame holds the select.
    scenario_.pointer().redraw();
  }

  const zuda::Entity<xai_chat::AIChatWindowState>& state() const { return *state_; }
  const zuda::Entity<chat_app::AppState>& app_state() const { return *app_state_; }
  headless::testing::PopperScenario& scenario() { return scenario_; }

  // Redraws before measuring, so a change made since the last frame counts. A trigger that is not
  // there gives the width of empty bounds, which fails the minimum width checks.
  float trigger_width() {
    scenario_.pointer().redraw();
    return scenario_.pointer()
        .element_bounds({"ProviderModelSelectTrigger"})
        .value_or(geometry::Bounds<geometry::Pixels>{})
        .size.width.value;
  }
  // Presses 10 pixels inside the trigger's corner. The position comes from the last drawn frame,
  // so a test measures the width, and thereby redraws, before it opens.
  void open() {
    const auto trigger = scenario_.pointer().element_bounds({"ProviderModelSelectTrigger"});
    ASSERT_TRUE(trigger.has_value());
    scenario_.open(trigger->origin.x.value + 10, trigger->origin.y.value + 10);
  }

 private:
  Build build_;
  // Declared before the scenario, so it is in place before the app starts and goes away after it.
  testing::DataHome home_;
  std::optional<zuda::Entity<chat_app::AppState>> app_state_;
  std::optional<zuda::Entity<xai_chat::AIChatWindowState>> state_;
  // Declared last on purpose: its callback reads build_ and state_, which therefore have to be
  // constructed before it and destroyed after it.
  headless::testing::PopperScenario scenario_;
};

// 12 rem at 16 pixels each is 192 pixels, the least width of a trigger. The tests allow half a
// pixel less for rounding.
constexpr float kTwelveRem = 12.0f * 16.0f;

TEST(ConversationInputModelSelect, OpensOnlyWithAThreadAndShowsItsModel) {
  // Declared before the window because the build function keeps a reference to it, and so it
  // outlives the window.
  std::optional<zuda::Entity<conversation_input_section::ProviderModelSelect>> select;
  ModelSelectWindow w([&](ModelSelectWindow& w, App& app) {
    // Made at the first build and then reused. A new entity in each frame would start without a
    // thread id and lose the one set below.
    if (!select) {
      select = app.new_entity<conversation_input_section::ProviderModelSelect>([&](auto& cx) {
        return conversation_input_section::ProviderModelSelect::new_(std::nullopt, w.state(), w.app_state(), cx);
      });
    }
    return zuda::element::into_any_element(*select);
  });
  // The select has no thread id yet although the conversation holds a thread, so this is the width
  // without the model's name.
  const float without_thread = w.trigger_width();
  EXPECT_GE(without_thread, kTwelveRem - 0.5f);
  w.open();
  EXPECT_EQ(w.scenario().popper_count(), 0u) << "no thread id: no list";

  w.scenario().update([&](Window&, App& app) {
    // Changes the id on the living select; notify tells the app that the view has to be drawn
    // again.
    select->update(app, [](auto& view, auto& cx) {
      view.thread_id = 1;
      cx.notify();
    });
  });
  // The long name does not fit into 192 pixels, so growing past the first width is the sign that
  // the thread's model is on display.
  EXPECT_GT(w.trigger_width(), without_thread) << "the thread's model shows";
  w.open();
  ASSERT_EQ(w.scenario().popper_count(), 1u);
}

TEST(NewConversationInputModelSelect, AChoiceSetsTheTransientThreadAndShowsAtTheNextFrame) {
  ModelSelectWindow w([](ModelSelectWindow& w, App& app) {
    return zuda::element::into_any_element(
        new_conversation_input_section::actions_section::provider_model_select(w.state(), w.app_state(), app));
  });
  // The transient thread has no model at the start, which makes this the width to compare with
  // after the choice.
  const float before = w.trigger_width();
  EXPECT_GE(before, kTwelveRem - 0.5f) << "no model chosen yet";
  w.open();
  ASSERT_EQ(w.scenario().popper_count(), 1u);
  // Entry 1 is the second model offered, the one with the long name.
  w.scenario().pointer().click_element({"SelectEntries", 1});
  // The list goes away with an animation, so time has to pass before it is no longer counted.
  w.scenario().play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.scenario().popper_count(), 0u);

  // Takes the thread out by value, so it can be checked outside the update.
  const xmodels::TransientThread chosen =
      w.scenario().update([&](Window&, App& app) { return w.state().read(app).transient_thread_entity.read(app); });
  EXPECT_EQ(chosen.provider_id, xstd::SharedString("anthropic"));
  EXPECT_EQ(chosen.model_id, xstd::SharedString(kLongModel));
  // Measuring draws the next frame, and there the trigger has grown to the chosen name.
  EXPECT_GT(w.trigger_width(), before);
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
