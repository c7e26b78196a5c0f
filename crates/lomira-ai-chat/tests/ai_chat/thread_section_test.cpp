// A thread's lane in a window of the test platform: which messages it
// draws and where, how it keeps its list in step with the thread's
// messages, following a streaming reply, and the message actions clicked
// as a user would. Controls are found by their id paths.

#include "lomira_ai_chat/ai_chat/thread_section/thread_section.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lane_support.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "zuda/components/window_root.h"
#include "zuda/tooltip/active_tooltip.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::thread_section {
namespace {

using testing_support::App;
using testing_support::AsyncStatus;
using testing_support::kEndRoom;
using testing_support::kLaneHeight;
using testing_support::Lane;
using testing_support::Message;
using testing_support::Role;
using testing_support::text_message;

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

// A word wider than a user's bubble is cut with "…" inside the bubble's
// padding instead of running through it to the bubble's edge.
TEST(MessageViews, AWordWiderThanTheBubbleIsCutInsideIt) {
  Lane lane({text_message(1, Role::User, "Long " + std::string(300, 'A'))});
  const auto message = lane.scenario().element_bounds({1u});
  ASSERT_TRUE(message);
  constexpr float kPadding = 16;  // 1 rem on every side of the bubble
  const float text_right = (message->origin.x + message->size.width).value - kPadding;
  std::size_t glyphs = 0;
  for (const auto& glyph : lane.scenario().native().presented_scenes().back().monochrome_sprites()) {
    const float top = glyph.bounds.origin.y.value;
    if (top < message->origin.y.value || top > (message->origin.y + message->size.height).value) continue;
    ++glyphs;
    EXPECT_LE(glyph.bounds.origin.x.value + glyph.bounds.size.width.value, text_right);
  }
  EXPECT_GT(glyphs, 10u);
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

// The statistics tooltip, hovered as a user would: "<n> tokens" of the
// Markdown, plural for one token too, shown while the button is disabled
// by a running reply, and none without content. The test text system
// gives every character the same advance, so a tooltip's width tells its
// length: "Copy" and "Speak" measure one character, and "2 tokens" and
// "1 tokens" are four characters wider than "Copy".
TEST(MessageActions, TheStatisticsTooltipCountsTheMarkdownsTokens) {
  Message streaming = text_message(4, Role::Assistant, "hello world");
  streaming.async_status = AsyncStatus::Awaiting;
  Lane lane({text_message(1, Role::Assistant, "hello world"), text_message(2, Role::Assistant, " tokens"),
             Message{.id = 3, .thread_id = 1, .role = Role::Assistant}, streaming});
  const auto tooltip_width = [&](std::int64_t message_id, const char* control) -> std::optional<float> {
    lane.scenario().hover_element({static_cast<std::size_t>(message_id), zuda::element::ElementId(std::string(control))});
    lane.play(zuda::tooltip::kTooltipDelay + std::chrono::milliseconds(100));
    const auto shown = lane.scenario().update([](zuda::window::Window& window, App&) {
      return window.shown_tooltip_bounds();
    });
    if (!shown) return std::nullopt;
    return float(shown->bounds.size.width);
  };
  const std::optional<float> copy = tooltip_width(1, "CopyMessage");
  const std::optional<float> speak = tooltip_width(1, "SpeakMessage");
  ASSERT_TRUE(copy && speak);
  const float advance = *speak - *copy;
  ASSERT_GT(advance, 0.0f);

  EXPECT_FLOAT_EQ(tooltip_width(1, "MessageStats").value_or(0.0f), *copy + 4 * advance) << "2 tokens";
  EXPECT_FLOAT_EQ(tooltip_width(2, "MessageStats").value_or(0.0f), *copy + 4 * advance) << "1 tokens";
  EXPECT_FLOAT_EQ(tooltip_width(4, "MessageStats").value_or(0.0f), *copy + 4 * advance) << "while streaming";
  EXPECT_EQ(tooltip_width(3, "MessageStats"), std::nullopt) << "no content, no tooltip";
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

// "Cancel" keeps the message; "Delete" starts closing the dialog and takes
// the message out of the lane, a message without content like any other.
TEST(MessageActions, DeletingAMessageAsksFirst) {
  Lane lane({text_message(1, Role::User, "Question"), Message{.id = 2, .thread_id = 1, .role = Role::Assistant},
             text_message(3, Role::User, "Another")});
  const auto messages = lane.messages();
  const auto ids = [&] {
    return lane.in_app([&](App& app) {
      std::vector<std::int64_t> listed;
      for (const auto& message : messages.entities(app)) listed.push_back(message.read(app).id);
      return listed;
    });
  };
  const auto dialogs_open = [&] {
    return lane.scenario().update([](zuda::window::Window& window, App& app) {
      return zuda::components::window_root_of(window).read(app).popper_contents().size();
    });
  };

  lane.scenario().click_element({2u, "DeleteMessage", "Delete"});
  lane.play();
  ASSERT_EQ(dialogs_open(), 1u);
  lane.scenario().click_element({"Cancel"});
  lane.play();
  EXPECT_EQ(dialogs_open(), 0u);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2, 3}));

  lane.scenario().click_element({2u, "DeleteMessage", "Delete"});
  lane.play();
  lane.scenario().click_element({"DialogContent", "Delete"});
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3}));
  lane.play();
  EXPECT_EQ(dialogs_open(), 0u);
  EXPECT_NEAR(lane.bottom_of(3), kLaneHeight - kEndRoom, 12.0f);
}

// The edit drawer opens from the row; "Save" keeps the texts as they are
// when nothing was typed and closes it, and leaves it open once the
// message has gone.
TEST(MessageActions, TheEditDrawerSavesAndStaysOpenWhenTheMessageIsGone) {
  Lane lane({text_message(1, Role::User, "Question"), text_message(2, Role::Assistant, "Answer")});
  const auto popups = [&] {
    return lane.scenario().update([](zuda::window::Window& window, App& app) {
      return zuda::components::window_root_of(window).read(app).popper_contents().size();
    });
  };
  const auto text_of = [&](std::int64_t id) {
    return lane.in_app([&](App& app) {
      const Message* message = lane.state().read(app).message(1, id, app);
      return message ? message->content->text().to_string() : std::string("gone");
    });
  };

  // A user message shows its actions once the pointer is over it.
  lane.scenario().hover_element({1u, "EditMessage", "EditMessage"});
  lane.scenario().click_element({1u, "EditMessage", "EditMessage"});
  lane.play();
  ASSERT_EQ(popups(), 1u);
  lane.scenario().click_element({"Save"});
  lane.play();
  EXPECT_EQ(popups(), 0u);
  EXPECT_EQ(text_of(2), "Answer");

  // A user message shows its actions once the pointer is over it.
  lane.scenario().hover_element({1u, "EditMessage", "EditMessage"});
  lane.scenario().click_element({1u, "EditMessage", "EditMessage"});
  lane.play();
  ASSERT_EQ(popups(), 1u);
  lane.in_app([&](App& app) { xai_chat::delete_message(1, 1, lane.state(), app); });
  lane.scenario().click_element({"Save"});
  lane.play();
  EXPECT_EQ(popups(), 1u) << "nothing to save: the drawer stays open";
  EXPECT_EQ(text_of(1), "gone");
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::thread_section
