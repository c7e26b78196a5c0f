// The threads of an open conversation side by side: one panel per thread,
// the floating pills only with more than one, deleting a thread through its
// dialog, opening a thread's settings from its pill, and which lanes are
// kept when the threads or the window's section change. Controls are found
// by their id paths.

#include "lomira_ai_chat/ai_chat/threads_section/threads_section.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "headless/testing/text_input.h"
#include "lane_support.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/window/frame.h"

namespace lomira_ai_chat::ai_chat::threads_section {
namespace {

using thread_section::testing_support::App;
using thread_section::testing_support::kEndRoom;
using thread_section::testing_support::kLaneHeight;
using thread_section::testing_support::Message;
using thread_section::testing_support::Role;
using thread_section::testing_support::text_message;
using thread_section::testing_support::ThreadsWindow;
using zuda::element::ElementId;
using zuda::window::Window;

// A thread of `count` one-line messages whose ids start at `first_id`:
// their heights do not change with the lane's width.
std::vector<Message> thread(std::int64_t first_id, std::size_t count = 12) {
  std::vector<Message> messages;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t id = first_id + static_cast<std::int64_t>(i);
    messages.push_back(text_message(id, i % 2 == 0 ? Role::User : Role::Assistant, std::to_string(id)));
  }
  return messages;
}

std::vector<std::vector<Message>> threads(std::size_t count) {
  std::vector<std::vector<Message>> all;
  for (std::size_t t = 0; t < count; ++t) all.push_back(thread(static_cast<std::int64_t>(t + 1) * 100));
  return all;
}

// The panels drawn with an element whose id path ends with `last`, by the
// panel's index (every panel when `last` is none).
std::set<std::size_t> panels_drawing(ThreadsWindow& w, const std::optional<ElementId>& last = std::nullopt) {
  return w.scenario().update([&](Window& window, App&) {
    std::set<std::size_t> panels;
    for (const zuda::element::UniqueElementId& path : window.rendered_frame().hitbox_inserters) {
      const auto ids = path.ids();
      if (last && (ids.empty() || ids.back() != *last)) continue;
      for (std::size_t ix = 0; ix < 3; ++ix) {
        if (std::ranges::find(ids, ElementId("Resizable", ix)) != ids.end()) panels.insert(ix);
      }
    }
    return panels;
  });
}

std::int64_t thread_count(ThreadsWindow& w) {
  return w.in_app([&](App& app) { return static_cast<std::int64_t>(w.threads().entities(app).size()); });
}

TEST(ThreadsSection, OnePanelPerThreadAndThePillsOnlyWithMoreThanOne) {
  struct Case {
    std::size_t threads;
    std::set<std::size_t> panels;
    std::set<std::size_t> pills;
  };
  for (const Case& c : {Case{1, {0}, {}}, Case{2, {0, 1}, {0, 1}}, Case{3, {0, 1, 2}, {0, 1, 2}}}) {
    ThreadsWindow w(threads(c.threads));
    EXPECT_EQ(panels_drawing(w), c.panels) << c.threads;
    EXPECT_EQ(panels_drawing(w, ElementId("DeleteThread")), c.pills) << c.threads;
    EXPECT_EQ(panels_drawing(w, ElementId("EditThread")), c.pills) << c.threads;
    // Every lane rests at its end.
    for (std::size_t t = 1; t <= c.threads; ++t) {
      EXPECT_NEAR(w.bottom_of(static_cast<std::int64_t>(t * 100 + 11)), kLaneHeight - kEndRoom, 12.0f) << c.threads;
    }
  }
}

// "Cancel" changes nothing; "Delete" closes the dialog, then takes exactly
// that thread away, and the other lanes keep where they were scrolled to (a
// fresh lane would rest at its end).
TEST(ThreadsSection, DeletingAThreadThroughItsDialogKeepsTheOtherLanes) {
  ThreadsWindow w(threads(3));
  w.scenario().scroll(50, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, 3.0f}));
  const float scrolled_up = w.bottom_of(111);
  ASSERT_GT(scrolled_up, kLaneHeight - kEndRoom + 12.0f) << "the first lane scrolled up";

  w.scenario().click_element({ElementId("Resizable", 1), "DeleteThread", "DeleteThread"});
  w.play();
  ASSERT_TRUE(w.scenario().element_bounds({"Cancel"})) << "the dialog is open";
  w.scenario().click_element({"Cancel"});
  w.play();
  EXPECT_EQ(thread_count(w), 3);

  w.scenario().click_element({ElementId("Resizable", 1), "DeleteThread", "DeleteThread"});
  w.play();
  w.scenario().click_element({"DialogContent", "Delete"});
  EXPECT_EQ(thread_count(w), 2) << "deleted as the dialog starts closing";
  w.play();
  EXPECT_EQ(w.in_app([&](App& app) { return w.threads().entities(app)[1].read(app).id; }), 3);
  EXPECT_EQ(panels_drawing(w), (std::set<std::size_t>{0, 1}));
  EXPECT_EQ(panels_drawing(w, ElementId("DeleteThread")), (std::set<std::size_t>{0, 1}));
  EXPECT_FLOAT_EQ(w.bottom_of(111), scrolled_up) << "the first lane is still scrolled up";
  EXPECT_NEAR(w.bottom_of(311), kLaneHeight - kEndRoom, 12.0f) << "the third lane is still at its end";
}

// A notification of the window's section drops every lane: the threads
// drawn next start afresh, at their ends.
TEST(ThreadsSection, ANotifiedContentTabStartsEveryLaneAfresh) {
  ThreadsWindow w(threads(2));
  w.scenario().scroll(50, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, 3.0f}));
  ASSERT_GT(w.bottom_of(111), kLaneHeight - kEndRoom + 12.0f);
  w.in_app([&](App& app) { app.notify_entity(w.state().read(app).content_tab.entity_id()); });
  w.scenario().frame();
  EXPECT_NEAR(w.bottom_of(111), kLaneHeight - kEndRoom, 12.0f);
}

// The pill's model button opens the settings of its own thread: what is
// typed into the drawer's system prompt lands in that thread only.
TEST(ThreadsSection, ThePillsModelButtonOpensItsThreadsSettings) {
  ThreadsWindow w(threads(2));
  w.scenario().click_element({ElementId("Resizable", 1), "EditThread", "EditThread"});
  w.play();
  w.scenario().click_element({"SystemPrompt"});
  w.play();
  headless::testing::InputMethod(w.scenario().native()).replace_text_in_range(std::nullopt, "Be brief.");
  w.scenario().frame();
  const auto prompt_of = [&](std::size_t ix) {
    return w.in_app([&](App& app) { return w.threads().entities(app)[ix].read(app).settings.system_prompt; });
  };
  EXPECT_EQ(prompt_of(1), xstd::SharedString("Be brief."));
  EXPECT_EQ(prompt_of(0), std::nullopt);
}

// The pill takes the pointer: a press on it never reaches the lane below.
TEST(ThreadsSection, ThePillTakesThePointer) {
  ThreadsWindow w(threads(2));
  const auto pill_button = w.scenario().element_bounds({ElementId("Resizable", 0), "DeleteThread", "DeleteThread"});
  ASSERT_TRUE(pill_button);
  // Just left of the trash button, inside the pill's padding and gap.
  const float x = float(pill_button->origin.x) - 3.0f;
  const float y = float(pill_button->origin.y + pill_button->size.height / 2.0f);
  w.scenario().scroll(x, y, zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, 3.0f}));
  EXPECT_NEAR(w.bottom_of(111), kLaneHeight - kEndRoom, 12.0f) << "the lane below did not scroll";
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::threads_section
