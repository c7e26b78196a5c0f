#include "lomira_ai_chat/xai_chat/window_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlog/testing/log_capture.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {
namespace {

using ::testing::ElementsAre;
using xmodels::Conversation;
using xmodels::Thread;

void type(const zuda::Entity<TextArea>& area, std::string_view text, zuda::App& app) {
  area.update(app, [&](TextArea& input, zuda::Context<TextArea>& cx) {
    input.set_text_(xstd::SharedString(text));
    cx.emit(TextInputEvent{TextInputEvent::Changed{input.text}});
  });
}

void show(const zuda::Entity<AIChatContentTab>& tab, std::uint8_t value, zuda::App& app) {
  tab.update(app, [&](AIChatContentTab& shown, zuda::Context<AIChatContentTab>& cx) {
    shown.value = value;
    cx.notify();
  });
}

TEST(WindowState, TheInputsTextIsTheTransientConversationsMessage) {
  xruntime::testing::LoopApp f;
  const auto state = f.update([](zuda::App& app) { return new_window_state(app); });
  f.update([&](zuda::App& app) { type(state.read(app).conversation_input_text_area, "hello", app); });
  f.update([&](zuda::App& app) {
    EXPECT_EQ(state.read(app).transient_conversation_entity.read(app).message_content, xstd::SharedString("hello"));
  });
}

TEST(WindowState, SwitchingSectionsEmptiesTheInputAndANewConversationClosesTheOpenOne) {
  xruntime::testing::LoopApp f;
  const auto state = f.update([](zuda::App& app) { return new_window_state(app); });
  int cleared = 0;
  int conversation_notified = 0;
  std::vector<zuda::Subscription> watching = f.update([&](zuda::App& app) {
    const auto& window = state.read(app);
    auto threads = window.conversation_entity.read(app).thread_vec_entity;
    threads.add_entity_object(Thread{.id = 4, .message_vec_entity = zuda::model::VecEntity<xmodels::Message>(app)}, app);
    window.conversation_entity.update(app, [](Conversation& open, zuda::Context<Conversation>&) {
      open.id = 9;
      open.name = xstd::SharedString("kept while shown");
      open.provider_id = xstd::SharedString("p");
    });
    type(window.conversation_input_text_area, "draft", app);
    std::vector<zuda::Subscription> made;
    made.push_back(app.subscribe<zuda::model::VecEntityEvent<Thread>>(
        threads.entity(), [&](const auto&, const zuda::model::VecEntityEvent<Thread>& event, zuda::App&) {
          if (std::holds_alternative<zuda::model::VecEntityEvent<Thread>::Clear>(event.change)) ++cleared;
        }));
    made.push_back(app.on_notify_entity(window.conversation_entity, [&](zuda::AppManager&) {
      ++conversation_notified;
      return true;
    }));
    return made;
  });

  f.update([&](zuda::App& app) { show(state.read(app).content_tab, 2, app); });
  f.update([&](zuda::App& app) {
    const auto& window = state.read(app);
    EXPECT_EQ(window.conversation_input_text_area.read(app).text, "");
    EXPECT_EQ(window.transient_conversation_entity.read(app).message_content, xstd::SharedString(""));
    EXPECT_EQ(window.conversation_entity.read(app).id, 9);
  });
  EXPECT_EQ(cleared, 0);

  f.update([&](zuda::App& app) { show(state.read(app).content_tab, 1, app); });
  f.update([&](zuda::App& app) {
    const auto& open = state.read(app).conversation_entity.read(app);
    EXPECT_EQ(open.id, 0);
    EXPECT_FALSE(open.name);
    EXPECT_FALSE(open.provider_id);
    EXPECT_TRUE(open.thread_vec_entity.entities(app).empty());
  });
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(conversation_notified, 0);
}

TEST(WindowState, AToastIsShownAndLogged) {
  xlog::testing::LogCapture capture;
  xruntime::testing::LoopApp f;
  const auto state = f.update([](zuda::App& app) { return new_window_state(app); });
  f.update([&](zuda::App& app) {
    state.read(app).toaster.update(app, [](Toaster& toaster, zuda::Context<Toaster>& cx) {
      xtoaster(toaster, xstd::SharedString("Provide a key"), cx);
    });
  });
  f.update([&](zuda::App& app) {
    const auto& toasts = state.read(app).toaster.read(app).toasts;
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].read(app).message, "Provide a key");
    EXPECT_TRUE(toasts[0].read(app).has_close_button);
  });
  EXPECT_THAT(capture.messages(), ::testing::Contains("toast: \"Provide a key\""));
}

}  // namespace
}  // namespace lomira_ai_chat::xai_chat
