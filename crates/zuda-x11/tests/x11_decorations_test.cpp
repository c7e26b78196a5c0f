#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "x11_platform_support.h"
#include "zuda/executor/background_executor.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/xtest_input.h"

namespace zuda_x11 {
namespace {

using zuda::mouse::MouseButton;
using zuda::platform::PlatformInput;
using zuda::windowing::ResizeEdge;
using zuda::windowing::WindowControlArea;
using WmMessages = testing::RecordingWindowManager::Messages;

// The title bar of a 200 x 100 window drawn by the application: 30 px high,
// minimise, maximise and close at its right end, the rest the drag area.
std::optional<WindowControlArea> title_bar_area(zuda::mouse::Position position) {
  if (position.y.value >= 30) return std::nullopt;
  if (position.x.value >= 170) return WindowControlArea::Close;
  if (position.x.value >= 140) return WindowControlArea::Max;
  if (position.x.value >= 110) return WindowControlArea::Min;
  return WindowControlArea::Drag;
}

std::optional<zuda::mouse::Position> position_of(const PlatformInput& input) {
  return std::visit(
      [](const auto& event) -> std::optional<zuda::mouse::Position> {
        if constexpr (requires { event.position; }) {
          return event.position;
        } else {
          return std::nullopt;
        }
      },
      input);
}

WmMessages named(const WmMessages& messages, std::string_view type) {
  WmMessages kept;
  std::ranges::copy_if(messages, std::back_inserter(kept), [&](const auto& message) { return message.type == type; });
  return kept;
}

std::vector<std::uint32_t> motif_hints(const XConnection& probe, xcb_window_t window) {
  return probe.cardinal_property(window, probe.atoms().motif_wm_hints).value_or(std::vector<std::uint32_t>{});
}

TEST(X11Decorations, WindowsWithTheirOwnTitleBarAskForNoFrameAndOthersKeepTheManagers) {
  PlatformFixture f;
  testing::RecordingWindowManager manager;
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  std::vector<std::uint32_t> without_title_bar;
  std::vector<std::uint32_t> transparent_title_bar;
  std::vector<std::uint32_t> with_title_bar;
  std::vector<std::uint32_t> asked_for_client;
  std::vector<zuda::windowing::Decorations> answers;
  std::optional<zuda::windowing::PlatformStyle> style;
  f.platform->run([&] {
    auto builder = window_at(0, 0, 200, 100);
    builder.title_bar = std::nullopt;
    auto bare = *f.platform->open_window(window_handle(1), builder);
    builder.title_bar = zuda::windowing::transparent_title_bar_builder();
    auto transparent = *f.platform->open_window(window_handle(2), builder);
    builder.title_bar = zuda::windowing::TitleBarBuilder{};
    auto titled = *f.platform->open_window(window_handle(3), builder);
    // Asking for the manager's frame does not give a window without a title bar one.
    bare->request_decorations(zuda::windowing::WindowDecorations::Server);
    titled->request_decorations(zuda::windowing::WindowDecorations::Server);
    answers = {bare->window_decorations(), transparent->window_decorations(), titled->window_decorations()};
    style = transparent->platform_style();
    // Whether the window is active is asked of the server: that round trip
    // makes sure the server has the hints the probe reads next (a flush alone
    // does not order them before another connection's request).
    (void)bare->is_active();
    without_title_bar = motif_hints(*probe, x11(bare).id());
    transparent_title_bar = motif_hints(*probe, x11(transparent).id());
    with_title_bar = motif_hints(*probe, x11(titled).id());
    titled->request_decorations(zuda::windowing::WindowDecorations::Client);
    answers.push_back(titled->window_decorations());
    (void)titled->is_active();
    asked_for_client = motif_hints(*probe, x11(titled).id());
    f.platform->quit();
  });
  // flags (decorations given), functions, decorations, input mode, status
  EXPECT_THAT(without_title_bar, ::testing::ElementsAre(2, 0, 0, 0, 0));
  EXPECT_THAT(transparent_title_bar, ::testing::ElementsAre(2, 0, 0, 0, 0));
  EXPECT_THAT(with_title_bar, ::testing::ElementsAre(2, 0, 1, 0, 0));
  EXPECT_THAT(asked_for_client, ::testing::ElementsAre(2, 0, 0, 0, 0));
  const auto client = zuda::windowing::Decorations::client({});
  EXPECT_THAT(answers, ::testing::ElementsAre(client, client, zuda::windowing::Decorations::server(), client));
  EXPECT_EQ(style, zuda::windowing::PlatformStyle::OwnControlsAndMenu) << "the window draws its own buttons";
}

TEST(X11Decorations, TheTitleBarMovesResizesClosesAndMaximizesThroughTheWindowManager) {
  PlatformFixture f;
  testing::RecordingWindowManager manager;
  testing::XTestInput input;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  std::optional<zuda::mouse::Position> pointer;
  std::vector<std::string> closing;
  run_until_quit(*f.platform, [&] {
    auto builder = window_at(0, 0, 200, 100);
    builder.title_bar = std::nullopt;
    window = *f.platform->open_window(window_handle(1), builder);
    window->on_hit_test_window_control([&] { return pointer ? title_bar_area(*pointer) : std::nullopt; });
    window->on_input([&](PlatformInput event) {
      pointer = position_of(event).value_or(pointer.value_or(zuda::mouse::Position{}));
      // The title bar's drag element: a left-button move over the bar asks for a move.
      if (const auto* move = std::get_if<zuda::mouse::MouseMoveEvent>(&event)) {
        if (move->pressed_button == MouseButton::Left && title_bar_area(move->position)) window->start_window_move();
      }
      // A self-drawn frame's edges: a press in the content's middle tries every edge.
      if (const auto* down = std::get_if<zuda::mouse::MouseDownEvent>(&event)) {
        if (down->position == zuda::mouse::Position{geometry::px(100), geometry::px(60)}) {
          for (int edge = 0; edge < 8; ++edge) window->start_window_resize(static_cast<ResizeEdge>(edge));
        }
      }
      return zuda::platform::DispatchEventResult{};
    });
    window->on_should_close([&] {
      closing.push_back("should close?");
      return true;
    });
    // The run ends once the window is closed and has heard of its maximized
    // state, which the window manager's notice brings on a turn of its own.
    const auto quit_once_closed_and_maximized = [&] {
      if (!closing.empty() && closing.back() == "closed" &&
          window->window_decorations() == zuda::windowing::Decorations::client(zuda::windowing::Tiling::tiled())) {
        f.platform->quit();
      }
    };
    window->on_close([&, quit_once_closed_and_maximized] {
      closing.push_back("closed");
      quit_once_closed_and_maximized();
    });
    window->on_moved(quit_once_closed_and_maximized);
    window->on_request_frame([&, started = false](bool force) mutable {
      if (!force || std::exchange(started, true)) return;
      // A drag begun on the drag area moves the window, once.
      input.move_pointer(50, 10);
      input.press_button(1);
      input.move_pointer(60, 12);
      input.move_pointer(70, 14);
      input.release_button(1);
      // A drag begun in the content and crossing the title bar does not.
      input.move_pointer(50, 60);
      input.press_button(1);
      input.move_pointer(50, 20);
      input.release_button(1);
      // Resizes from each edge.
      input.move_pointer(100, 60);
      input.press_button(1);
      input.release_button(1);
      // A double click on the drag area maximizes; a click on the close button closes.
      input.move_pointer(52, 12);
      input.click(1);
      input.click(1);
      input.move_pointer(180, 10);
      input.click(1);
    });
  });
  EXPECT_THAT(closing, ::testing::ElementsAre("should close?", "closed"));
  ASSERT_TRUE(manager.wait_for_messages(
      [](const WmMessages& messages) {
        return named(messages, "_NET_WM_MOVERESIZE").size() >= 9 && !named(messages, "_NET_WM_STATE").empty();
      },
      kXBound));
  const WmMessages moves = named(manager.client_messages(), "_NET_WM_MOVERESIZE");
  ASSERT_EQ(moves.size(), 9u) << "one move and eight resizes";
  const xcb_window_t id = x11(window).id();
  // x, y on the root, direction, button, source
  EXPECT_EQ(moves[0].window, id);
  EXPECT_THAT(moves[0].data[0], ::testing::AnyOf(60u, 70u));
  EXPECT_THAT(moves[0].data, ::testing::ElementsAre(moves[0].data[0], moves[0].data[1], 8u, 1u, 1u));
  // Top, top right, right, bottom right, bottom, bottom left, left, top left.
  const std::uint32_t directions[] = {1, 2, 3, 4, 5, 6, 7, 0};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_THAT(moves[1 + i].data, ::testing::ElementsAre(100u, 60u, directions[i], 1u, 1u)) << i;
  }
  const WmMessages states = named(manager.client_messages(), "_NET_WM_STATE");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].data[0], 2u) << "toggled";
  EXPECT_EQ(manager.atom_name(states[0].data[1]), "_NET_WM_STATE_MAXIMIZED_VERT");
  EXPECT_EQ(manager.atom_name(states[0].data[2]), "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_EQ(window->window_decorations(), zuda::windowing::Decorations::client(zuda::windowing::Tiling::tiled()))
      << "a maximized window's edges are tiled";
  window.reset();
}

}  // namespace
}  // namespace zuda_x11
