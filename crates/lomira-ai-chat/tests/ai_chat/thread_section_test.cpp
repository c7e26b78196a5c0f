// A thread's lane in a window of the test platform: which messages it
// draws and where, how it keeps its list in step with the thread's
// messages, following a streaming reply, and the message actions clicked
// as a user would. Controls are found by their id paths.

#include "lomira_ai_chat/ai_chat/thread_section/thread_section.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/api/content.h"
#include "headless/xinit/init.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"

namespace lomira_ai_chat::ai_chat::thread_section {
namespace {

using ai::api::Role;
using xmodels::AsyncStatus;
using xmodels::Message;
using zuda::App;
using zuda::window::Window;

constexpr float kLaneWidth = 500;
constexpr float kLaneHeight = 600;
constexpr float kEndRoom = 48;  // 3 rem

Message text_message(std::int64_t id, Role role, std::string text) {
  return Message{.id = id, .thread_id = 1, .role = role, .content = ai::api::Content(xstd::SharedString(text))};
}

// One thread's lane, the whole window, over an open conversation (id 1)
// whose thread 1 holds `messages`.
class Lane {
 public:
  explicit Lane(std::vector<Message> messages)
      : scenario_(
            std::make_shared<zuda::testing::TestPlatform>(),
            [this](Window&, App&) {
              zuda::components::Div root = zuda::testing::sized_box(kLaneWidth, kLaneHeight);
              if (section_) root = std::move(root).child(*section_);
              return root;
            },
            zuda::testing::ScenarioRoot::View, [](App& app) { install_globals(app); }) {
    scenario_.update([&](Window&, App& app) {
      state_ = xai_chat::new_window_state(app);
      app_state_ = chat_app::app_state_entity(nullptr, app);
      auto conversation = state_->read(app).conversation_entity;
      conversation.update(app, [](xmodels::Conversation& open, auto&) { open.id = 1; });
      xmodels::Thread record{.id = 1, .conversation_id = 1, .message_vec_entity = Messages(app)};
      record.message_vec_entity.replace(std::move(messages), app);
      auto threads = conversation.read(app).thread_vec_entity;
      threads.add_entity_object(std::move(record), app);
      thread_ = threads.entities(app).front();
      section_ = app.new_entity<ThreadSection>(
          [&](zuda::Context<ThreadSection>& cx) { return ThreadSection(*thread_, *state_, *app_state_, cx); });
    });
    scenario_.redraw();
  }

  using Messages = zuda::model::VecEntity<Message>;

  zuda::testing::PointerScenario& scenario() { return scenario_; }
  const zuda::Entity<xai_chat::AIChatWindowState>& state() const { return *state_; }
  Messages messages() { return scenario_.update([&](Window&, App& app) { return thread_->read(app).message_vec_entity; }); }

  // The bounds of the control `id` of message `message_id`, when drawn.
  std::optional<geometry::Bounds<geometry::Pixels>> control(std::int64_t message_id, const char* id) {
    return scenario_.element_bounds({static_cast<std::size_t>(message_id), zuda::element::ElementId(std::string(id))});
  }
  float bottom_of(std::int64_t message_id) {
    const auto bounds = control(message_id, "CopyMessage");
    return bounds ? float(bounds->origin.y + bounds->size.height) : -1.0f;
  }

  // Changes message `message_id` as the engine does: an update, then a
  // notification of the message.
  template <typename F>
  void change(std::int64_t message_id, F&& f) {
    scenario_.update([&](Window&, App& app) {
      auto message = thread_->read(app).message_entity(message_id, app);
      message->update(app, [&](Message& record, zuda::Context<Message>& cx) {
        f(record);
        cx.notify();
      });
    });
    scenario_.frame();
  }

  template <typename F>
  auto in_app(F&& f) {
    return scenario_.update([&](Window&, App& app) { return f(app); });
  }

 private:
  static void install_globals(App& app) {
    xruntime::init(app);
    headless::xinit::init(app);
    app.set_global(radix_themes::xtheme::Theme());
    app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                            quillet_ui::xtheme::Theme().set_density(0)));
    app.set_global(*syntax::SyntaxManager::make(syntax::light_syntax_theme()));
    lomira_ui::rich_text::init_files_folder(std::filesystem::temp_directory_path(), app);
  }

  testing::DataHome home_;
  std::optional<zuda::Entity<xai_chat::AIChatWindowState>> state_;
  std::optional<zuda::Entity<chat_app::AppState>> app_state_;
  std::optional<zuda::Entity<xmodels::Thread>> thread_;
  std::optional<zuda::Entity<ThreadSection>> section_;
  zuda::testing::PointerScenario scenario_;
};

std::vector<Message> conversation(std::size_t count) {
  std::vector<Message> messages;
  for (std::size_t i = 1; i <= count; ++i) {
    messages.push_back(text_message(static_cast<std::int64_t>(i), i % 2 == 1 ? Role::User : Role::Assistant,
                                    "Message " + std::to_string(i) + std::string(i % 3 == 0 ? 200 : 10, 'x')));
  }
  return messages;
}

TEST(ThreadSection, TheLastMessageRestsAtTheBottomAboveItsRoom) {
  for (const std::size_t count : {1u, 3u}) {
    Lane lane(conversation(count));
    EXPECT_NEAR(lane.bottom_of(static_cast<std::int64_t>(count)), kLaneHeight - kEndRoom, 12.0f) << count;
    for (std::int64_t id = 1; id < static_cast<std::int64_t>(count); ++id) {
      EXPECT_LT(lane.bottom_of(id), lane.bottom_of(id + 1)) << count;
    }
  }
}

// Deleting a middle message takes exactly its item out: the others keep
// their heights, the last stays at the bottom, no empty item is left.
TEST(ThreadSection, DeletingAMiddleMessageLeavesEveryOtherAtItsOwnHeight) {
  Lane lane(conversation(5));
  const float gap_4_5 = lane.bottom_of(5) - lane.bottom_of(4);
  const float gap_1_2 = lane.bottom_of(2) - lane.bottom_of(1);
  const float bottom = lane.bottom_of(5);
  lane.in_app([&](App& app) { xai_chat::delete_message(1, 3, lane.state(), app); });
  lane.scenario().frame();
  EXPECT_FLOAT_EQ(lane.bottom_of(5), bottom);
  EXPECT_FLOAT_EQ(lane.bottom_of(5) - lane.bottom_of(4), gap_4_5);
  EXPECT_FLOAT_EQ(lane.bottom_of(2) - lane.bottom_of(1), gap_1_2);
}

// Changes the list made without events, and a list replaced whole (Clear
// then Adds), both show every message.
TEST(ThreadSection, AListChangedWithoutEventsOrReplacedShowsEveryMessage) {
  Lane lane(conversation(2));
  auto messages = lane.messages();
  lane.in_app([&](App& app) {
    messages.entity().update(app, [&](auto& list, auto&) {
      list.entities.push_back(app.new_entity<Message>([](auto&) { return text_message(3, Role::User, "Silent"); }));
    });
    app.notify_entity(messages.entity().entity_id());
  });
  lane.scenario().frame();
  EXPECT_TRUE(lane.control(3, "CopyMessage"));
  EXPECT_NEAR(lane.bottom_of(3), kLaneHeight - kEndRoom, 12.0f);

  lane.in_app([&](App& app) { messages.replace(conversation(4), app); });
  lane.scenario().frame();
  for (std::int64_t id = 1; id <= 4; ++id) EXPECT_TRUE(lane.control(id, "CopyMessage")) << id;
  EXPECT_NEAR(lane.bottom_of(4), kLaneHeight - kEndRoom, 12.0f);
}

TEST(ThreadSection, AStreamingReplyStaysInViewUntilTheUserScrollsUpAndAgainAtTheEnd) {
  std::vector<Message> messages = conversation(12);
  messages.push_back(Message{.id = 13, .thread_id = 1, .role = Role::Assistant, .async_status = AsyncStatus::Awaiting});
  Lane lane(std::move(messages));
  const auto grow = [&] {
    lane.change(13, [](Message& reply) { reply.add_content_text_(xstd::SharedString("More of the reply.\n\n")); });
  };
  const float end = lane.bottom_of(13);
  for (int i = 0; i < 4; ++i) grow();
  EXPECT_FLOAT_EQ(lane.bottom_of(13), end) << "followed while at the end";

  lane.scenario().scroll(100, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, 3.0f}));
  const float anchored = lane.bottom_of(12);
  for (int i = 0; i < 4; ++i) grow();
  EXPECT_FLOAT_EQ(lane.bottom_of(12), anchored) << "anchored after a wheel scroll up";

  lane.scenario().scroll(100, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, -1000.0f}));
  grow();
  EXPECT_FLOAT_EQ(lane.bottom_of(13), end) << "followed again once back at the end";
}

TEST(MessageActions, WhatIsEnabledFollowsTheContentAndTheReplysState) {
  Lane lane({Message{.id = 1, .thread_id = 1, .role = Role::Assistant},
             Message{.id = 2,
                     .thread_id = 1,
                     .role = Role::Assistant,
                     .content = ai::api::Content(xstd::SharedString("Half a rep")),
                     .async_status = AsyncStatus::Awaiting}});
  const auto messages = lane.messages();
  const auto reply_status = [&] {
    return lane.in_app([&](App& app) { return messages.entities(app)[1].read(app).async_status; });
  };
  // A disabled button drops its click: copy without content copies nothing.
  lane.scenario().click_element({1u, "CopyMessage"});
  EXPECT_EQ(lane.in_app([](App& app) { return app.read_from_clipboard(); }), std::nullopt);

  // While the reply streams, regenerate does nothing and stop stops it.
  lane.scenario().click_element({2u, "RegenerateMessage"});
  EXPECT_EQ(reply_status(), AsyncStatus::Awaiting);
  lane.scenario().click_element({2u, "StopGeneration"});
  EXPECT_EQ(reply_status(), AsyncStatus::Ready);
  lane.scenario().frame();

  // Stopped, the partial text stays and copy gives its Markdown.
  lane.scenario().click_element({2u, "CopyMessage"});
  EXPECT_EQ(lane.in_app([](App& app) { return app.read_from_clipboard()->text(); }), "Half a rep");
}

TEST(MessageActions, BookmarkingFlipsTheFlagAndPutsTheMessageFirstInTheDrawerList) {
  Lane lane(conversation(2));
  lane.scenario().click_element({2u, "BookmarkMessage"});
  lane.in_app([&](App& app) {
    const auto bookmarks = lane.state().read(app).bookmarked_message_vec_entity.entities(app);
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks.front().read(app).id, 2);
    EXPECT_EQ(bookmarks.front().read(app).is_pinned, true);
  });
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::thread_section
