// What a frame of an open conversation's page draws again: under a long
// conversation, a caret blink or a key that keeps the rows renders the text
// area alone, and a piece streamed into a reply renders that reply alone; every
// other view replays what it drew last. Renders are counted from the
// framework's trace line for each view it renders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/api/content.h"
#include "headless/testing/rich_text.h"
#include "headless/testing/text_input.h"
#include "input_support.h"
#include "lomira_ai_chat/ai_chat/conversation_section/conversation_section.h"
#include "lomira_ai_chat/xai_chat/content/content_md.h"
#include "xai_chat/reply_steps.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xlog/testing/log_capture.h"
#include "xsystem/xtext/text_cursor.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using testing_support::App;
using testing_support::AppStateEntity;
using testing_support::InputPage;
using testing_support::WindowState;
using xmodels::Message;

constexpr std::string_view kMessageView = "lomira_ai_chat::ai_chat::messages_section::message_view::MessageView";
constexpr std::string_view kLane = "lomira_ai_chat::ai_chat::thread_section::thread_section::ThreadSection";
constexpr std::string_view kThreads = "lomira_ai_chat::ai_chat::threads_section::threads_section::ThreadsSection";
constexpr std::string_view kRichText = "lomira_ui::components::rich_text::rich_text::RichText";
constexpr std::string_view kInput = "lomira_ai_chat::ai_chat::conversation_input_section::ConversationInputSection";
constexpr std::string_view kTextArea = "headless::components::text_area::text_area::TextArea";

zuda::element::AnyView redrawn_conversation_page(const WindowState& state, const AppStateEntity& app_state, App& app) {
  auto page = conversation_section::conversation_section_entity(state, app_state, app);
  page.update(app, [](conversation_section::ConversationSection& section, auto&) {
    section.style.size.width = geometry::Length(geometry::relative(1.0f));
    section.style.size.height = geometry::Length(geometry::relative(1.0f));
  });
  return zuda::element::AnyView(std::move(page));
}

// The renders the capture saw since it was last cleared: by view type, and
// the entity ids of each type's renders.
struct Renders {
  std::map<std::string, int> by_view;
  std::map<std::string, std::vector<std::uint64_t>> ids;

  explicit Renders(const xlog::testing::LogCapture& capture) {
    for (const xlog::testing::CapturedRecord& record : capture.records()) {
      if (record.target != "zuda::element::any_view") continue;
      constexpr std::string_view kView = "render view=";
      constexpr std::string_view kId = " id=";
      const std::string_view line = record.message;
      if (!line.starts_with(kView)) continue;
      const std::size_t id_at = line.rfind(kId);
      const std::string view(line.substr(kView.size(), id_at - kView.size()));
      ++by_view[view];
      ids[view].push_back(std::stoull(std::string(line.substr(id_at + kId.size()))));
    }
  }
  int of(std::string_view view) const {
    const auto found = by_view.find(std::string(view));
    return found == by_view.end() ? 0 : found->second;
  }
};

// The kept rows the capture saw built since it was last cleared
// (zuda/element/kept.h): a message's action row is one.
int rows_built(const xlog::testing::LogCapture& capture) {
  int built = 0;
  for (const xlog::testing::CapturedRecord& record : capture.records()) {
    if (record.target == "zuda::element::kept" && std::string_view(record.message).starts_with("built")) ++built;
  }
  return built;
}

// A page over an open conversation (id 1) of one thread, user questions
// and long Markdown replies, the last reply at the end of the lane; the
// input focused and every timer of the opening past.
class LongConversationPage {
 public:
  static constexpr int kMessages = 12;
  static constexpr std::int64_t kLastReply = kMessages;

  LongConversationPage() {
    page_.in_app([&](App& app) {
      // The replies' code blocks are highlighted.
      app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      auto conversation = page_.state().read(app).conversation_entity;
      conversation.update(app, [](xmodels::Conversation& open, zuda::Context<xmodels::Conversation>& cx) {
        open.id = 1;
        cx.notify();
      });
      std::vector<Message> messages;
      for (std::int64_t id = 1; id <= kMessages; ++id) {
        const bool reply = id % 2 == 0;
        const std::string text =
            headless::testing::rich_text_corpus(static_cast<std::uint32_t>(id), reply ? 3'000 : 200);
        messages.push_back(Message{.id = id,
                                   .thread_id = 1,
                                   .role = reply ? ai::api::Role::Assistant : ai::api::Role::User,
                                   .content = ai::api::Content(xstd::SharedString(text))});
      }
      xmodels::Thread thread{.id = 1, .conversation_id = 1, .message_vec_entity = zuda::model::VecEntity<Message>(app)};
      thread.message_vec_entity.replace(std::move(messages), app);
      auto threads = conversation.read(app).thread_vec_entity;
      threads.add_entity_object(std::move(thread), app);
    });
    page_.focus_input();
    // Past the caret's hold and the lane's scrollbar hiding.
    page_.play(std::chrono::milliseconds(1500));
  }

  InputPage& page() { return page_; }

  zuda::Entity<xmodels::Thread> thread() {
    return page_.in_app(
        [&](App& app) { return page_.state().read(app).conversation_entity.read(app).thread_vec_entity.entities(app).front(); });
  }
  // The reply at the end of the lane.
  zuda::Entity<Message> last_reply() {
    const zuda::Entity<xmodels::Thread> lane = thread();
    return page_.in_app([&](App& app) { return lane.read(app).message_vec_entity.entities(app).back(); });
  }

 private:
  InputPage page_{redrawn_conversation_page};
};

TEST(RedrawnViews, ACaretBlinkAndAKeyKeepingTheRowsUnderALongConversationRenderOnlyTheTextArea) {
  LongConversationPage conversation;
  InputPage& page = conversation.page();
  xlog::testing::LogCapture capture;

  // Two phases of the blink, each a frame of its own.
  page.play(xsystem::xtext::TextCursor::kBlinkInterval * 2);
  const Renders blinking(capture);
  EXPECT_GE(blinking.of(kTextArea), 2) << "the caret's view drew each phase";
  EXPECT_EQ(blinking.of(kInput), 0) << "the rows around the text area replayed";
  EXPECT_EQ(blinking.of(kMessageView), 0);
  EXPECT_EQ(blinking.of(kRichText), 0);
  EXPECT_EQ(blinking.of(kLane), 0);

  capture.clear();
  ASSERT_TRUE(headless::testing::InputMethod(page.scenario().native()).replace_text_in_range(std::nullopt, "x"));
  page.play(std::chrono::milliseconds(16));
  const Renders typing(capture);
  EXPECT_EQ(page.text(), "x");
  EXPECT_GE(typing.of(kTextArea), 1) << "the text area shows the key";
  EXPECT_EQ(typing.of(kInput), 0) << "the key kept the rows: the input around the text area replayed";
  EXPECT_EQ(typing.of(kMessageView), 0);
  EXPECT_EQ(typing.of(kRichText), 0);
  EXPECT_EQ(typing.of(kLane), 0);
}

TEST(RedrawnViews, AStreamedPieceRendersOnlyItsMessage) {
  LongConversationPage conversation;
  InputPage& page = conversation.page();
  const zuda::Entity<Message> reply = conversation.last_reply();
  xlog::testing::LogCapture capture;

  for (int piece = 0; piece < 3; ++piece) {
    capture.clear();
    page.in_app([&](App& app) {
      reply.update(app, [](Message& message, zuda::Context<Message>& cx) {
        message.add_content_text_(xstd::SharedString::from_static(" and then a few words more of the reply"));
        cx.notify();
      });
    });
    page.play(std::chrono::milliseconds(16));
    const Renders streamed(capture);
    ASSERT_EQ(streamed.of(kMessageView), 1) << "piece " << piece;
    EXPECT_EQ(streamed.of(kRichText), 1) << "its text, drawn inside it";
    EXPECT_EQ(streamed.of(kInput), 0) << "piece " << piece;
    EXPECT_EQ(streamed.of(kTextArea), 0) << "piece " << piece;
  }
  // A blink between two pieces, in which the lane replays, changes nothing.
  page.play(xsystem::xtext::TextCursor::kBlinkInterval);
  capture.clear();
  page.in_app([&](App& app) {
    reply.update(app, [](Message& message, zuda::Context<Message>& cx) {
      message.add_content_text_(xstd::SharedString::from_static(" and the last ones"));
      cx.notify();
    });
  });
  page.play(std::chrono::milliseconds(16));
  EXPECT_EQ(Renders(capture).of(kMessageView), 1);
}

TEST(RedrawnViews, AStreamedPieceKeepsItsMessagesActionRowWhichAHoverAPressAndItsStateDrawAnew) {
  LongConversationPage conversation;
  InputPage& page = conversation.page();
  const zuda::Entity<Message> reply = conversation.last_reply();
  const auto add_piece = [&] {
    page.in_app([&](App& app) {
      reply.update(app, [](Message& message, zuda::Context<Message>& cx) {
        message.add_content_text_(xstd::SharedString::from_static(" and then a few words more of the reply"));
        cx.notify();
      });
    });
    page.play(std::chrono::milliseconds(16));
  };
  const zuda::testing::IdPath copy{static_cast<std::size_t>(LongConversationPage::kLastReply), "CopyMessage"};
  xlog::testing::LogCapture capture;

  // The lane follows the reply's end: the row stays where it is, and the reply grows above it.
  const auto before = page.scenario().element_bounds(copy);
  ASSERT_TRUE(before);
  for (int piece = 0; piece < 3; ++piece) {
    capture.clear();
    add_piece();
    EXPECT_EQ(Renders(capture).of(kMessageView), 1) << "piece " << piece;
    EXPECT_EQ(rows_built(capture), 0) << "piece " << piece;
  }
  EXPECT_EQ(page.scenario().element_bounds(copy), before) << "the replayed row's button is found where it shows";

  // Hovered, the row is drawn anew, also with each piece, and once more when the pointer leaves.
  capture.clear();
  page.scenario().hover_element(copy);
  EXPECT_GE(rows_built(capture), 1) << "the hover";
  capture.clear();
  add_piece();
  EXPECT_EQ(rows_built(capture), 1) << "a piece under the pointer";

  // A click copies the reply as it stands now, pieces kept out of the row included.
  page.scenario().move_to(2, 2);
  for (int piece = 0; piece < 2; ++piece) add_piece();
  capture.clear();
  page.scenario().click_element(copy);
  EXPECT_GE(rows_built(capture), 1) << "the press";
  page.in_app([&](App& app) {
    const Message& now = reply.read(app);
    const auto copied = app.read_from_clipboard();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), xai_chat::content::content_md(now.role, *now.content).to_string());
  });

  // What the row shows changes with the message's state.
  page.scenario().move_to(2, 2);
  page.play(std::chrono::milliseconds(16));
  capture.clear();
  page.in_app([&](App& app) {
    reply.update(app, [](Message& message, zuda::Context<Message>& cx) {
      message.async_status = xmodels::AsyncStatus::Awaiting;
      cx.notify();
    });
  });
  page.play(std::chrono::milliseconds(16));
  EXPECT_GE(rows_built(capture), 1) << "the reply runs: stop enabled, the others disabled";
}

// Step by step on one reply: each change of what the row shows builds it
// once, and a piece that only grows the text replays it. The reply is alone
// in its lane, so emptying it brings no other message, and its row, into view.
TEST(RedrawnViews, TheActionRowIsBuiltAgainWhenWhatItShowsChangesAndReplayedWhenOnlyTheTextGrows) {
  LongConversationPage conversation;
  InputPage& page = conversation.page();
  const zuda::Entity<Message> last = conversation.last_reply();
  page.in_app([&](App& app) {
    Message alone = last.read(app);
    const auto thread = page.state().read(app).conversation_entity.read(app).thread_vec_entity.entities(app).front();
    auto messages = thread.read(app).message_vec_entity;
    messages.replace({std::move(alone)}, app);
  });
  page.play(std::chrono::milliseconds(1500));
  const zuda::Entity<Message> reply = conversation.last_reply();
  const auto piece = [](Message& message) {
    message.add_content_text_(xstd::SharedString::from_static(" and a few words more"));
  };
  struct Step {
    const char* what;
    void (*change)(Message&);
    int builds;
  };
  const Step steps[] = {
      {"a piece", piece, 0},
      {"bookmarked: the icon fills", [](Message& message) { message.is_pinned = true; }, 1},
      {"a piece", piece, 0},
      {"the reply runs: stop enabled, the others disabled",
       [](Message& message) { message.async_status = xmodels::AsyncStatus::Awaiting; }, 1},
      {"a piece while it runs", piece, 0},
      {"the reply ends", [](Message& message) { message.async_status = xmodels::AsyncStatus::Completed; }, 1},
      {"unbookmarked", [](Message& message) { message.is_pinned = false; }, 1},
      {"no text: copy, speak and the statistics disabled", [](Message& message) { message.content.reset(); }, 1},
      {"its first text", piece, 1},
      {"a piece", piece, 0},
  };
  xlog::testing::LogCapture capture;
  for (const Step& step : steps) {
    capture.clear();
    page.in_app([&](App& app) {
      reply.update(app, [&](Message& message, zuda::Context<Message>& cx) {
        step.change(message);
        cx.notify();
      });
    });
    page.play(std::chrono::milliseconds(16));
    EXPECT_EQ(Renders(capture).of(kMessageView), 1) << step.what;
    EXPECT_EQ(rows_built(capture), step.builds) << step.what;
  }
}

TEST(RedrawnViews, AReplyAwaitingItsNextPieceRendersItsMessageOnlyWhenItsDotsChange) {
  LongConversationPage conversation;
  InputPage& page = conversation.page();
  const zuda::Entity<Message> reply = conversation.last_reply();
  page.in_app([&](App& app) {
    reply.update(app, [](Message& message, zuda::Context<Message>& cx) {
      message.async_status = xmodels::AsyncStatus::Awaiting;
      cx.notify();
    });
  });
  page.play(std::chrono::milliseconds(16));
  xlog::testing::LogCapture capture;

  // The dots show a pattern for 120 ms: five in 600 ms, not a render a frame.
  page.play(std::chrono::milliseconds(600));
  const Renders waiting(capture);
  EXPECT_GE(waiting.of(kMessageView), 4);
  EXPECT_LE(waiting.of(kMessageView), 6);
  EXPECT_EQ(waiting.of(kInput), 0);
}

// The reply's end (its dots gone, its row's buttons enabled) changes its
// message alone: the lane around it lays out again for the message's new
// height, the root and the input replay, and the dots' next step, asked for
// before the end, draws nothing more.
TEST(RedrawnViews, AReplysEndRendersItsMessageOnceAndNotTheRoot) {
  LongConversationPage conversation;
  InputPage& page = conversation.page();
  const zuda::Entity<Message> reply = conversation.last_reply();
  page.in_app([&](App& app) {
    reply.update(app, [](Message& message, zuda::Context<Message>& cx) {
      message.async_status = xmodels::AsyncStatus::Awaiting;
      message.add_content_text_(xstd::SharedString::from_static(" and the last words"));
      cx.notify();
    });
  });
  page.play(std::chrono::milliseconds(16));
  const zuda::WeakApp weak = page.in_app([](App& app) { return app.downgrade(); });
  xlog::testing::LogCapture capture;

  ASSERT_TRUE(xai_chat::update_message(weak, conversation.thread(), LongConversationPage::kLastReply,
                                       [](Message& message) { message.async_status = xmodels::AsyncStatus::Completed; }));
  page.play(std::chrono::milliseconds(1000));
  const Renders ended(capture);
  EXPECT_EQ(ended.of(kMessageView), 1) << "drawn ended at once, and not again";
  EXPECT_LE(ended.of(kLane), 1);
  EXPECT_EQ(ended.of(kThreads), 0) << "the root replayed";
  EXPECT_EQ(ended.of(kInput), 0);
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
