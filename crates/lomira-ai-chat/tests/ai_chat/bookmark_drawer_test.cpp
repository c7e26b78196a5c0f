// The bookmarks drawer over a thread's lane: its cards in the bookmark
// list's order, taking a bookmark away from a card, the copy button of a
// card, and the empty drawer. Controls are found by their id paths; a card
// of a message that is not in the lane is found by its message id alone.

#include "lomira_ai_chat/ai_chat/xmessage/message_bookmark_drawer_content.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lane_support.h"
#include "zuda/components/window_root.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/window/frame.h"

namespace lomira_ai_chat::ai_chat::xmessage {
namespace {

using thread_section::testing_support::App;
using thread_section::testing_support::BookmarksLane;
using thread_section::testing_support::Message;
using thread_section::testing_support::Role;
using thread_section::testing_support::text_message;
using zuda::element::ElementId;
using zuda::window::Window;

// A bookmark read when the window opened, of a conversation that is not
// open (thread 9).
Message loaded_bookmark(std::int64_t id, std::optional<std::string> text) {
  Message message{.id = id, .thread_id = 9, .role = Role::User, .is_pinned = true};
  if (text) message.content = ai::api::Content(xstd::SharedString(*text));
  return message;
}

void add_loaded_bookmarks(BookmarksLane& lane, std::vector<Message> messages) {
  lane.in_app([&](App& app) {
    auto bookmarks = lane.state().read(app).bookmarked_message_vec_entity;
    for (Message& message : messages) bookmarks.add_entity_object(std::move(message), app);
  });
}

std::vector<std::int64_t> bookmark_ids(BookmarksLane& lane) {
  return lane.in_app([&](App& app) {
    std::vector<std::int64_t> ids;
    for (const auto& message : lane.state().read(app).bookmarked_message_vec_entity.entities(app)) {
      ids.push_back(message.read(app).id);
    }
    return ids;
  });
}

std::size_t popups(BookmarksLane& lane) {
  return lane.scenario().update([](Window& window, App& app) {
    return zuda::components::window_root_of(window).read(app).popper_contents().size();
  });
}

// How many drawn elements have an id path ending with `last`.
std::size_t drawn(BookmarksLane& lane, const std::vector<ElementId>& last) {
  return lane.scenario().update([&](Window& window, App&) {
    std::size_t count = 0;
    for (const zuda::element::UniqueElementId& path : window.rendered_frame().hitbox_inserters) {
      const auto ids = path.ids();
      if (ids.size() >= last.size() && std::equal(last.begin(), last.end(), ids.end() - std::ssize(last))) ++count;
    }
    return count;
  });
}

float card_top(BookmarksLane& lane, std::int64_t message_id) {
  const auto bounds = lane.scenario().element_bounds({static_cast<std::size_t>(message_id), "DeleteBookmarkedMessage"});
  return bounds ? float(bounds->origin.y) : -1.0f;
}

void open_drawer(BookmarksLane& lane) {
  lane.scenario().click_element({"OpenBookmarks"});
  lane.play();
  ASSERT_EQ(popups(lane), 1u);
}

// Bookmarked while the window is open comes first, newest first, above
// what was read at the opening. A card's trash takes the bookmark away at
// once, also of a message whose conversation is not open, and the drawer
// stays open.
TEST(BookmarksDrawer, ListsNewestFirstAndTakesABookmarkAwayAtOnce) {
  BookmarksLane lane({text_message(1, Role::User, "A question"), text_message(2, Role::Assistant, "An answer")});
  add_loaded_bookmarks(lane, {loaded_bookmark(50, "Read at opening")});
  // A user message shows its actions once the pointer is over it.
  lane.scenario().hover_element({1u, "BookmarkMessage"});
  lane.scenario().click_element({1u, "BookmarkMessage"});
  lane.scenario().click_element({2u, "BookmarkMessage"});
  ASSERT_EQ(bookmark_ids(lane), (std::vector<std::int64_t>{2, 1, 50}));

  open_drawer(lane);
  EXPECT_LT(card_top(lane, 2), card_top(lane, 1));
  EXPECT_LT(card_top(lane, 1), card_top(lane, 50));

  lane.scenario().click_element({2u, "DeleteBookmarkedMessage"});
  EXPECT_EQ(bookmark_ids(lane), (std::vector<std::int64_t>{1, 50}));
  EXPECT_EQ(lane.in_app([&](App& app) { return lane.state().read(app).message(1, 2, app)->is_pinned; }), false)
      << "the message's own flag is cleared";
  lane.play();
  EXPECT_EQ(drawn(lane, {ElementId(std::size_t{2}), ElementId("DeleteBookmarkedMessage")}), 0u);
  EXPECT_EQ(popups(lane), 1u) << "no confirmation, no closing";

  lane.scenario().click_element({50u, "DeleteBookmarkedMessage"});
  lane.play();
  EXPECT_EQ(bookmark_ids(lane), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(drawn(lane, {ElementId("DeleteBookmarkedMessage")}), 1u);
}

// The copy button copies the whole Markdown as written, not the three
// lines a card shows; a message without content has a card whose copy
// does nothing and whose bookmark still goes.
TEST(BookmarksDrawer, ACardCopiesTheWholeMarkdownAndOneWithoutContentCopiesNothing) {
  const std::string long_text = "A **long** answer with ![a chart](chart.png)\n\n" + std::string(2000, 'x') + " the end";
  BookmarksLane lane({text_message(1, Role::Assistant, "An answer")});
  add_loaded_bookmarks(lane, {loaded_bookmark(60, long_text), loaded_bookmark(61, std::nullopt)});
  open_drawer(lane);

  lane.scenario().click_element({61u, "CopyMessage"});
  EXPECT_EQ(lane.in_app([](App& app) { return app.read_from_clipboard(); }), std::nullopt);
  lane.scenario().click_element({60u, "CopyMessage"});
  EXPECT_EQ(lane.in_app([](App& app) { return app.read_from_clipboard()->text(); }), long_text);
  EXPECT_EQ(popups(lane), 1u) << "copying leaves the drawer open";

  lane.scenario().click_element({61u, "DeleteBookmarkedMessage"});
  EXPECT_EQ(bookmark_ids(lane), (std::vector<std::int64_t>{60}));
}

// Without bookmarks the drawer holds its title and X only; the X closes it.
TEST(BookmarksDrawer, TheEmptyDrawerShowsItsTitleAndCloses) {
  BookmarksLane lane({text_message(1, Role::Assistant, "An answer")});
  open_drawer(lane);
  EXPECT_EQ(drawn(lane, {ElementId("DeleteBookmarkedMessage")}), 0u);
  lane.scenario().click_element({"X"});
  lane.play();
  EXPECT_EQ(popups(lane), 0u);
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::xmessage
