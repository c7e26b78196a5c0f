// Lanes drawn through the offscreen renderer with the real fonts, in light
// and in dark: one lane with a user bubble at the right, a reply with a code
// block and a reply still streaming with its dots; two lanes side by side
// with the line between them and each one's floating pill; the bookmarks
// drawer and a message's edit drawer open over a lane.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "ai/api/content.h"
#include "lane_support.h"
#include "xfile/file_type.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ai_chat::ai_chat::thread_section {
namespace {

using testing_support::AsyncStatus;
using testing_support::BookmarksLane;
using testing_support::Lane;
using testing_support::Message;
using testing_support::Role;
using testing_support::text_message;
using testing_support::ThemeMode;
using testing_support::ThreadsWindow;

const std::filesystem::path kGoldens = LOMIRA_AI_CHAT_GOLDENS_DIR;

// The real fonts and the offscreen renderer.
void drawn_as_on_screen(zuda::testing::TestPlatform& platform) {
  zuda_text::testing::use_linux_text_system(platform);
  zuda_gl::testing::use_gl_renderers(platform);
}

std::vector<Message> thread() {
  Message streaming = text_message(3, Role::Assistant, "Streaming the **second** answer");
  streaming.async_status = AsyncStatus::Awaiting;
  return {text_message(1, Role::User, "How do I print a total in Python?"),
          text_message(2, Role::Assistant, "Add them, then print:\n\n```python\ntotal = 12 + 3400\nprint(total)\n```\n"),
          streaming};
}

TEST(ThreadSectionPixels, ABubbleAReplyWithCodeAndAStreamingReplyInLightAndDark) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    Lane lane(thread(), drawn_as_on_screen, mode);
    lane.scenario().redraw();
    const auto image = zuda_gl::testing::shown_image(lane.scenario().native());
    ASSERT_TRUE(image) << image.error().report();
    EXPECT_TRUE(zuda_gl::testing::matches_golden(
        *image, kGoldens / (mode == ThemeMode::Dark ? "lane_dark.png" : "lane_light.png"), {.channel = 8, .pixels = 200}));
  }
}

TEST(ThreadsSectionPixels, TwoLanesWithTheLineBetweenThemAndTheirPills) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    ThreadsWindow window({{text_message(1, Role::User, "Which is faster?"),
                           text_message(2, Role::Assistant, "The first, by a **wide** margin.")},
                          {text_message(3, Role::User, "Which is faster?"),
                           text_message(4, Role::Assistant, "Both take about the same time.")}},
                         drawn_as_on_screen, mode);
    window.scenario().redraw();
    const auto image = zuda_gl::testing::shown_image(window.scenario().native());
    ASSERT_TRUE(image) << image.error().report();
    EXPECT_TRUE(zuda_gl::testing::matches_golden(
        *image, kGoldens / (mode == ThemeMode::Dark ? "threads_dark.png" : "threads_light.png"),
        {.channel = 8, .pixels = 200}));
  }
}

// Three cards: a long Markdown message cut after three lines with its
// markup as written, a short one, and one without content.
TEST(BookmarksDrawerPixels, CardsClampTheMarkdownAsWrittenInLightAndDark) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    BookmarksLane lane({text_message(1, Role::User, "Which is faster?")}, drawn_as_on_screen, mode);
    lane.in_app([&](zuda::App& app) {
      auto bookmarks = lane.state().read(app).bookmarked_message_vec_entity;
      Message long_reply = text_message(
          10, Role::Assistant,
          "## Timing\n\nThe **first** loop is faster by a *wide* margin, because it reads the array once and keeps "
          "its running total in a register; the second walks the list twice and allocates on every step. "
          "![chart](chart.png) Measured on ten million items.");
      Message short_one = text_message(11, Role::User, "Which is faster?");
      for (Message* message : {&long_reply, &short_one}) {
        message->thread_id = 9;
        message->is_pinned = true;
        bookmarks.add_entity_object(*message, app);
      }
      bookmarks.add_entity_object(Message{.id = 12, .thread_id = 9, .role = Role::Assistant, .is_pinned = true}, app);
    });
    lane.scenario().click_element({"OpenBookmarks"});
    lane.play();
    const auto image = zuda_gl::testing::shown_image(lane.scenario().native());
    ASSERT_TRUE(image) << image.error().report();
    EXPECT_TRUE(zuda_gl::testing::matches_golden(
        *image, kGoldens / (mode == ThemeMode::Dark ? "bookmarks_dark.png" : "bookmarks_light.png"),
        {.channel = 8, .pixels = 200}));
  }
}

// The edit drawer of a message of [text, file, text]: an area for each text,
// labelled by the part's position ("Content 1", "Content 3"), none for the
// file.
TEST(EditDrawerPixels, OneAreaPerTextPartLabelledByItsPosition) {
  Message message = text_message(1, Role::User, "");
  message.content = ai::api::content_from_parts({ai::api::Text{xstd::SharedString("Compare these two.")},
                                                 ai::api::file("/tmp/timings.pdf", xstd::SharedString("timings.pdf"),
                                                               xfile::FileType::Pdf),
                                                 ai::api::Text{xstd::SharedString("Which is faster?")}});
  Lane lane({std::move(message)}, drawn_as_on_screen);
  // A user message shows its actions once the pointer is over it.
  lane.scenario().hover_element({1u, "EditMessage", "EditMessage"});
  lane.scenario().click_element({1u, "EditMessage", "EditMessage"});
  lane.play();
  const auto image = zuda_gl::testing::shown_image(lane.scenario().native());
  ASSERT_TRUE(image) << image.error().report();
  EXPECT_TRUE(zuda_gl::testing::matches_golden(*image, kGoldens / "edit_drawer_light.png", {.channel = 8, .pixels = 200}));
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::thread_section
