/*
 * Creates windows on a test X server and reads back what they tell the window manager: properties
 * set at creation, title and class, and client messages sent later. The option helpers build on
 * one another, and made_window turns the result into a window on the root visual. Where messages
 * matter, a RecordingWindowManager receives them; the focus test starts none, so activation has to
 * work by itself. Events reach a test through the connection's handler while drain_until runs.
 */
#include "native_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <unistd.h>

#include "x11_test_support.h"
#include "xlog/fatal.h"
#include "zuda_x11/testing/recording_window_manager.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

using ::testing::ElementsAre;
using Messages = testing::RecordingWindowManager::Messages;

// The root visual, which needs no colour map of its own.
WindowVisual root_visual(const XConnection& connection) {
  return {connection.screen()->root_visual, connection.screen()->root_depth};
}

// Leaves the other options at their defaults; with_minimum, fixed and popup each take such a set
// by value and return it with one thing changed.
NativeWindowOptions placed(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  NativeWindowOptions options;
  options.x = x;
  options.y = y;
  options.width = width;
  options.height = height;
  return options;
}

NativeWindowOptions with_minimum(NativeWindowOptions options, std::uint32_t width, std::uint32_t height) {
  options.min_size = std::pair{width, height};
  return options;
}

NativeWindowOptions fixed(NativeWindowOptions options) {
  options.resizable = false;
  return options;
}

NativeWindowOptions popup(NativeWindowOptions options) {
  options.popup = true;
  return options;
}

// Overwrites the visual in the given options, so callers need not set one. A failed creation goes
// to xlog::fatal, because gtest's ASSERT macros cannot be used in a function that returns a value.
NativeWindow made_window(XConnection& connection, NativeWindowOptions options) {
  options.visual = root_visual(connection);
  auto window = NativeWindow::create(connection, options);
  if (!window) xlog::fatal(window.error().report());
  return *std::move(window);
}

// A property that cannot be read becomes an empty list, so a caller that indexes the result has to
// check its size first.
std::vector<std::uint32_t> property_items(XConnection& connection, xcb_window_t window, xcb_atom_t property) {
  return connection.cardinal_property(window, property).value_or(std::vector<std::uint32_t>{});
}

TEST(NativeWindow, DescribesItselfToTheWindowManager) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  const Atoms& atoms = connection->atoms();
  const struct {
    const char* name;
    NativeWindowOptions options;
    xcb_atom_t type;
    std::uint32_t input;
    // The flags are those of WM_NORMAL_HINTS: 1 and 4 give the position as the user's and the
    // program's, 16 announces a minimum size and 32 a maximum. A fixed 400 by 300 window therefore
    // sets both limits to 400, 300, which leaves a window manager no room to resize it.
    std::vector<std::uint32_t> size_flags_and_limits;  // flags, min width and height, max width and height
  } cases[] = {
      {"a resizable normal window with a minimum size",
       with_minimum(placed(100, 50, 800, 600), 320, 200),
       atoms.net_wm_window_type_normal, 1, {1 | 4 | 16, 320, 200, 0, 0}},
      {"a fixed-size window", fixed(placed(0, 0, 400, 300)),
       atoms.net_wm_window_type_normal, 1, {1 | 4 | 16 | 32, 400, 300, 400, 300}},
      {"a pop-up", popup(placed(10, 10, 200, 100)),
       atoms.net_wm_window_type_popup_menu, 0, {1 | 4, 0, 0, 0, 0}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    NativeWindow window = made_window(*connection, each.options);
    EXPECT_THAT(property_items(*connection, window.id(), atoms.wm_protocols),
                ElementsAre(atoms.wm_delete_window, atoms.net_wm_ping));
    EXPECT_THAT(property_items(*connection, window.id(), atoms.net_wm_pid), ElementsAre(::getpid()));
    EXPECT_THAT(property_items(*connection, window.id(), atoms.net_wm_window_type), ElementsAre(each.type));
    // The first item, 2, says that only the decorations field counts; that field is the third
    // item, and 0 there asks for no decorations.
    EXPECT_THAT(property_items(*connection, window.id(), atoms.motif_wm_hints), ElementsAre(2, 0, 0, 0, 0));
    const auto hints = property_items(*connection, window.id(), XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2u);
    // Item 0 holds the flags and item 1 the input field: 1 when the window wants keyboard focus
    // from the window manager, 0 for the pop-up.
    EXPECT_EQ(hints[1], each.input);
    const auto size_hints = property_items(*connection, window.id(), XCB_ATOM_WM_NORMAL_HINTS);
    // The full property is 18 items of 32 bits; the size is asserted before the fixed positions
    // below are read.
    ASSERT_EQ(size_hints.size(), 18u);
    // Item 0 is the flags, 5 and 6 the minimum size, 7 and 8 the maximum. Items 1 to 4, checked
    // next, repeat the requested position and size.
    EXPECT_EQ((std::vector<std::uint32_t>{size_hints[0], size_hints[5], size_hints[6], size_hints[7], size_hints[8]}),
              each.size_flags_and_limits);
    EXPECT_THAT((std::vector<std::uint32_t>{size_hints[1], size_hints[2], size_hints[3], size_hints[4]}),
                ElementsAre(each.options.x, each.options.y, each.options.width, each.options.height));
  }
}

TEST(NativeWindow, TitleAndAppIdRoundTripAsUtf8) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  NativeWindow window = made_window(*connection, placed(0, 0, 10, 10));
  // Cyrillic letters, a dash and an emoji do not fit in Latin-1, so the title survives only if it
  // is stored and read as UTF-8.
  window.set_title("Чат — 💬");
  window.set_app_id("lomira-ai-chat");
  EXPECT_EQ(window.title(), "Чат — 💬");
  XClassHint hint{};
  // Zero means that the window has no class hint. On success Xlib allocates both strings, and the
  // caller has to release each with XFree.
  ASSERT_NE(XGetClassHint(connection->display(), window.id(), &hint), 0);
  EXPECT_STREQ(hint.res_name, "lomira-ai-chat");
  EXPECT_STREQ(hint.res_class, "lomira-ai-chat");
  XFree(hint.res_name);
  XFree(hint.res_class);
}

TEST(NativeWindow, StateRequestsReachTheWindowManagerInOrderAndPingsAreAnswered) {
  // Declared first, so that it is destroyed after the connection and the window that talk to it.
  testing::RecordingWindowManager manager;
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  const Atoms& atoms = connection->atoms();
  NativeWindow window = made_window(*connection, placed(100, 50, 300, 200));
  window.map();
  window.change_states(StateChange::Toggle, atoms.net_wm_state_maximized_vert, atoms.net_wm_state_maximized_horz);
  window.change_states(StateChange::Toggle, atoms.net_wm_state_fullscreen);
  connection->flush();
  // Both state messages must have arrived before the ping goes out; that fixes the answer as the
  // third message.
  ASSERT_TRUE(manager.wait_for_messages([](const Messages& messages) { return messages.size() >= 2; }, kXBound));
  manager.ping(window.id(), 4242);
  bool pinged = false;
  // The first data item of a protocol message names the protocol, so other events and other client
  // messages are passed over.
  connection->set_event_handler([&](XEvent& event) {
    if (event.type != ClientMessage || event.xclient.data.l[0] != static_cast<long>(atoms.net_wm_ping)) return;
    NativeWindow::Message ping{};
    // Xlib hands the 32-bit items over as longs, which are wider on 64-bit systems; each is
    // narrowed back before the answer is built.
    for (int i = 0; i < 5; ++i) ping[i] = static_cast<std::uint32_t>(event.xclient.data.l[i]);
    window.answer_ping(ping);
    pinged = true;
  });
  ASSERT_TRUE(drain_until(*connection, [&] { return pinged; }));
  connection->flush();
  ASSERT_TRUE(manager.wait_for_messages([](const Messages& messages) { return messages.size() >= 3; }, kXBound));

  const Messages messages = manager.client_messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].type, "_NET_WM_STATE");
  EXPECT_EQ(messages[0].window, window.id());
  // 2 is the toggle action, followed by the two states in a single message; the 1 marks an
  // ordinary application as the source. With one state, as in the next message, the second slot is
  // 0.
  EXPECT_THAT(messages[0].data, ElementsAre(2, atoms.net_wm_state_maximized_vert, atoms.net_wm_state_maximized_horz, 1, 0));
  EXPECT_EQ(messages[1].type, "_NET_WM_STATE");
  EXPECT_THAT(messages[1].data, ElementsAre(2, atoms.net_wm_state_fullscreen, 0, 1, 0));
  EXPECT_EQ(messages[2].type, "WM_PROTOCOLS");
  // A ping is answered by sending the message to the root window with its data kept: the protocol,
  // the timestamp 4242 and the window that was pinged.
  EXPECT_EQ(messages[2].window, connection->root());
  EXPECT_THAT(messages[2].data, ElementsAre(atoms.net_wm_ping, 4242, window.id(), 0, 0));
}

TEST(NativeWindow, ActivatingWithoutAWindowManagerTakesTheFocusDirectly) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  NativeWindow window = made_window(*connection, placed(0, 0, 50, 50));
  window.map();
  bool mapped = false;
  connection->set_event_handler([&](XEvent& event) { mapped = mapped || event.type == MapNotify; });
  // The X server refuses the input focus to a window that is not viewable, so the test waits for
  // MapNotify before it activates.
  ASSERT_TRUE(drain_until(*connection, [&] { return mapped; }));
  window.activate();
  // xcb allocates the reply and leaves it to the caller to free; a failed request gives null.
  xcb_get_input_focus_reply_t* focus =
      xcb_get_input_focus_reply(connection->xcb(), xcb_get_input_focus(connection->xcb()), nullptr);
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->focus, window.id());
  std::free(focus);
}

}  // namespace
}  // namespace zuda_x11
