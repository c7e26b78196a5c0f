/*
 * Exercises XConnection against an X server: opening, event delivery, protocol errors and a server
 * that dies. Requests go out through xcb, while XSync() makes the round trip through Xlib on the
 * same connection; drain() then passes what arrived to the event handler or the log.
 * mapped_window() supplies the map notification that two of the tests look for.
 */
#include "x_connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>

#include <cstdlib>
#include <vector>

#include "x11_test_support.h"
#include "xlog/testing/log_capture.h"
#include "xlog/testing/scoped_env.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

using ::testing::HasSubstr;

TEST(XConnection, OpensTheDisplayAndInternsItsAtomsOnce) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->xcb(), XGetXCBConnection(connection->display()));
  EXPECT_EQ(connection->root(), DefaultRootWindow(connection->display()));
  const struct {
    const char* name;
    xcb_atom_t interned;
  } cases[] = {
      {"WM_DELETE_WINDOW", connection->atoms().wm_delete_window},
      {"_NET_WM_NAME", connection->atoms().net_wm_name},
      {"_NET_WM_STATE_MAXIMIZED_HORZ", connection->atoms().net_wm_state_maximized_horz},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // True asks only for an atom that already exists, so this lookup cannot create the one it is
    // checking for.
    EXPECT_EQ(each.interned, XInternAtom(connection->display(), each.name, True));
  }
}

TEST(XConnection, SaysWhyNoDisplayOpens) {
  const struct {
    const char* display;
    const char* reason;
  } cases[] = {
      {nullptr, "DISPLAY is not set"},
      {"", "DISPLAY is not set"},
      {":4095", "no X server answers at :4095"},
  };
  const xlog::testing::ScopedEnv display("DISPLAY", std::nullopt);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.display == nullptr ? "unset" : each.display);
    // The null case removes the variable and the empty case sets it to an empty string; both must
    // give the same reason.
    display.set(each.display == nullptr ? std::nullopt : std::optional<std::string_view>(each.display));
    const auto connection = XConnection::open();
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().report(), each.reason);
  }
}

// A mapped input-output window of the root, reporting its structure changes.
xcb_window_t mapped_window(XConnection& connection) {
  const xcb_window_t window = xcb_generate_id(connection.xcb());
  // Selected at creation, so the map request that follows is already reported; without this mask
  // no MapNotify would reach the client.
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(connection.xcb(), XCB_COPY_FROM_PARENT, window, connection.root(), 0, 0, 40, 30, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_map_window(connection.xcb(), window);
  // xcb buffers requests, so a caller that only waits for events needs them sent here.
  connection.flush();
  return window;
}

TEST(XConnection, DrainsEventsXlibQueuedDuringARoundTrip) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  std::vector<int> types;
  connection->set_event_handler([&](XEvent& event) { types.push_back(event.type); });
  mapped_window(*connection);
  // The round trip reads the map notification into Xlib's queue: the
  // socket has nothing more to say, yet drain() still hands it on.
  XSync(connection->display(), False);
  ASSERT_TRUE(connection->drain());
  EXPECT_THAT(types, ::testing::Contains(MapNotify));
}

TEST(XConnection, LogsProtocolErrorsAndCarriesOn) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  xlog::testing::LogCapture capture;
  // The request is unchecked, so its error comes back later among the events and not from this
  // call; XSync() makes sure it has arrived before the drain.
  xcb_map_window(connection->xcb(), 0x3fffff);  // no such window
  XSync(connection->display(), False);
  ASSERT_TRUE(connection->drain());
  EXPECT_THAT(capture.messages(xlog::Level::Warn), ::testing::Contains(HasSubstr("X error: BadWindow")));

  bool mapped = false;
  connection->set_event_handler([&](XEvent& event) { mapped = mapped || event.type == MapNotify; });
  mapped_window(*connection);
  EXPECT_TRUE(drain_until(*connection, [&] { return mapped; }));
}

TEST(XConnection, ALostServerFailsTheDrainWithoutEndingTheProcess) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  xlog::testing::LogCapture capture;
  testing::x_server().kill();
  drain_until(*connection, [&] { return connection->lost(); });
  // Xlib's default reaction to a lost server is to exit the process, so reaching this line is part
  // of the test.
  const auto drained = connection->drain();
  ASSERT_FALSE(drained);
  EXPECT_EQ(drained.error().report(), "lost the connection to the X server");
  EXPECT_THAT(capture.messages(xlog::Level::Error), ::testing::Contains("lost the connection to the X server"));
}

}  // namespace
}  // namespace zuda_x11
