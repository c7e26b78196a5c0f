#include "cursors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <functional>

#include "x11_test_support.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/scoped_env.h"
#include "zuda_x11/testing/xtest_input.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xcursor/Xcursor.h>

namespace zuda_x11 {
namespace {

using zuda::style::CursorStyle;
// CursorStyle::None, which Xlib's macro of that name hides here.
constexpr CursorStyle kHidden{21};

// The requests `act` sent on `connection`: the sequence numbers of two
// no-ops around it.
unsigned requests_sent(XConnection& connection, const std::function<void()>& act) {
  const unsigned before = xcb_no_operation(connection.xcb()).sequence;
  act();
  const unsigned after = xcb_no_operation(connection.xcb()).sequence;
  return after - before - 1;
}

// Returns once the server has handled every request sent before.
void round_trip(XConnection& connection) {
  std::free(xcb_get_input_focus_reply(connection.xcb(), xcb_get_input_focus(connection.xcb()), nullptr));
}

xcb_window_t mapped_window(XConnection& connection, std::int16_t x, std::int16_t y) {
  xcb_connection_t* xcb = connection.xcb();
  const xcb_window_t window = xcb_generate_id(xcb);
  xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, connection.root(), x, y, 200, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(xcb, window);
  connection.flush();
  return window;
}

// A cursor theme holding only the cursors named, each a 3x5 image, to be
// found through XCURSOR_PATH and XCURSOR_THEME (read once a display first
// loads a cursor).
void install_theme(const std::filesystem::path& root, std::initializer_list<const char*> names) {
  const auto folder = root / "cursors-test" / "cursors";
  std::filesystem::create_directories(folder);
  for (const char* name : names) {
    XcursorImages* images = XcursorImagesCreate(1);
    XcursorImage* image = XcursorImageCreate(3, 5);
    // XcursorImageCreate leaves the hotspot and delay unset; the save writes them.
    image->xhot = 0;
    image->yhot = 0;
    image->delay = 0;
    std::fill(image->pixels, image->pixels + 15, 0xff000000u);
    images->images[0] = image;
    images->nimage = 1;
    const bool saved = XcursorFilenameSaveImages((folder / name).c_str(), images);
    XcursorImagesDestroy(images);
    ASSERT_TRUE(saved) << name;
  }
}

struct ShownCursor {
  std::uint32_t serial = 0;
  std::string name;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The cursor the server shows now, as another client sees it.
ShownCursor shown_cursor(const XConnection& probe) {
  xcb_connection_t* xcb = probe.xcb();
  xcb_discard_reply(xcb, xcb_xfixes_query_version(xcb, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION).sequence);
  auto* reply = xcb_xfixes_get_cursor_image_and_name_reply(xcb, xcb_xfixes_get_cursor_image_and_name(xcb), nullptr);
  if (reply == nullptr) return {};
  ShownCursor shown{reply->cursor_serial,
                    std::string(xcb_xfixes_get_cursor_image_and_name_name(reply),
                                static_cast<std::size_t>(xcb_xfixes_get_cursor_image_and_name_name_length(reply))),
                    reply->width, reply->height};
  std::free(reply);
  return shown;
}

TEST(Cursors, SendsARequestOnlyWhenTheCursorChangesAndHidesUntilThePointerMoves) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  const std::vector<xcb_window_t> windows{mapped_window(*connection, 0, 0)};
  Cursors cursors(*connection);
  const auto show = [&](CursorStyle style) { return [&, style] { cursors.show(style, windows); }; };
  const auto moved = [&] { cursors.pointer_moved(); };

  struct Step {
    const char* label;
    std::function<void()> act;
    std::optional<unsigned> requests;  // none: loading, any number
  };
  const std::vector<Step> steps{
      {"the text cursor, loaded", show(CursorStyle::IBeam), std::nullopt},
      {"the text cursor again", show(CursorStyle::IBeam), 0},
      {"left-right, loaded", show(CursorStyle::ResizeLeftRight), std::nullopt},
      {"a column is the left-right cursor", show(CursorStyle::ResizeColumn), 0},
      {"the text cursor, already loaded", show(CursorStyle::IBeam), 1},
      {"hidden", show(kHidden), 1},
      {"hidden again", show(kHidden), 0},
      {"the current shape while hidden", show(CursorStyle::IBeam), 0},
      {"the pointer moves: shown", moved, 1},
      {"it moves again", moved, 0},
      {"hidden a second time", show(kHidden), 1},
  };
  for (const Step& step : steps) {
    const unsigned sent = requests_sent(*connection, step.act);
    if (step.requests) {
      EXPECT_EQ(sent, *step.requests) << step.label;
    }
  }
}

TEST(Cursors, ShowsTheThemesCursorFallsBackToTheCoreFontAndReachesNewWindows) {
  xdirs::testing::TempDir theme;
  install_theme(theme.path(), {"default"});
  const xlog::testing::ScopedEnv theme_path("XCURSOR_PATH", theme.path().string());
  const xlog::testing::ScopedEnv theme_name("XCURSOR_THEME", "cursors-test");
  auto connection = open_test_connection();
  auto probe = open_test_connection();
  ASSERT_TRUE(connection && probe);
  testing::XTestInput input;
  const std::vector<xcb_window_t> first{mapped_window(*connection, 0, 0)};
  round_trip(*connection);
  input.move_pointer(50, 50);
  const ShownCursor parents = shown_cursor(*probe);

  Cursors cursors(*connection);
  cursors.show(CursorStyle::Arrow, first);
  round_trip(*connection);
  const ShownCursor arrow = shown_cursor(*probe);
  EXPECT_EQ(arrow.name, "default");
  EXPECT_EQ(arrow.width, 3);
  EXPECT_EQ(arrow.height, 5);

  // The theme has no context menu cursor: the core font's arrow stands in.
  cursors.show(CursorStyle::ContextualMenu, first);
  round_trip(*connection);
  const ShownCursor fallback = shown_cursor(*probe);
  EXPECT_NE(fallback.serial, parents.serial);
  EXPECT_NE(fallback.serial, arrow.serial);
  EXPECT_NE(fallback.name, "default");

  // A window opened later shows the current cursor.
  const xcb_window_t second = mapped_window(*connection, 300, 0);
  cursors.attach(second);
  round_trip(*connection);
  input.move_pointer(350, 50);
  EXPECT_EQ(shown_cursor(*probe).serial, fallback.serial);
}

}  // namespace
}  // namespace zuda_x11
