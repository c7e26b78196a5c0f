#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "x11_platform_support.h"
#include "x11_display.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/future.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/platform/frame_demand.h"
#include "zuda/scene/scene.h"
#include "zuda_x11/testing/xtest_input.h"

namespace zuda_x11 {
namespace {

using ::testing::ElementsAre;
using geometry::px;

std::unique_ptr<zuda::platform::PlatformWindow> open_window(LinuxPlatform& platform,
                                                            const zuda::platform::PlatformWindowBuilder& builder,
                                                            std::uint32_t index = 1) {
  auto opened = platform.open_window(window_handle(index), builder);
  if (!opened) ADD_FAILURE() << opened.error().report();
  return opened ? *std::move(opened) : nullptr;
}

void configure_size(const XConnection& probe, xcb_window_t window, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t size[] = {width, height};
  xcb_configure_window(probe.xcb(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
}

void set_root_resources(const XConnection& probe, std::string_view resources) {
  xcb_change_property(probe.xcb(), XCB_PROP_MODE_REPLACE, probe.root(), probe.atoms().resource_manager,
                      XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(resources.size()), resources.data());
  xcb_flush(probe.xcb());
}

struct Resized {
  geometry::Size<geometry::Pixels> size;
  float scale = 0;
  friend bool operator==(const Resized&, const Resized&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Resized& resized) {
    return out << resized.size.width.value << "x" << resized.size.height.value << " @" << resized.scale;
  }
};

TEST(X11WindowEvents, ResizesArriveOncePerChangeTheLastOfABurstAndWithTheNewScaleOfXftDpi) {
  PlatformFixture f;
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  testing::XTestInput input;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  std::vector<Resized> resizes;
  std::vector<zuda::mouse::Position> moves;
  constexpr int kBurst = 10'000;
  run_until_quit(*f.platform, [&] {
    window = open_window(*f.platform, window_at(0, 0, 200, 100));
    const xcb_window_t id = x11(window).id();
    window->on_request_frame([&, id, started = false](bool force) mutable {
      if (!force || std::exchange(started, true)) return;
      configure_size(*probe, id, 200, 100);  // the size it has
      for (int i = 0; i < kBurst; ++i) configure_size(*probe, id, 300 + i % 300, 200 + i % 200);
      configure_size(*probe, id, 640, 480);
      xcb_flush(probe->xcb());
    });
    window->on_resize([&](geometry::Size<geometry::Pixels> size, float scale) {
      resizes.push_back({size, scale});
      if (resizes.back() == Resized{{px(640), px(480)}, 1.0f}) set_root_resources(*probe, "Xft.dpi:\t192\n");
      if (scale == 2.0f) input.move_pointer(100, 60);
    });
    window->on_input([&](zuda::platform::PlatformInput event) {
      if (const auto* move = std::get_if<zuda::mouse::MouseMoveEvent>(&event)) moves.push_back(move->position);
      if (!moves.empty() && moves.back() == zuda::mouse::Position{px(50), px(30)}) f.platform->quit();
      return zuda::platform::DispatchEventResult{};
    });
  });
  ASSERT_GE(resizes.size(), 2u);
  EXPECT_LT(resizes.size(), static_cast<std::size_t>(kBurst)) << "a burst is handled as one change";
  EXPECT_NE(resizes.front(), (Resized{{px(200), px(100)}, 1.0f})) << "the same size is no change";
  EXPECT_EQ(resizes[resizes.size() - 2], (Resized{{px(640), px(480)}, 1.0f}));
  EXPECT_EQ(resizes.back(), (Resized{{px(320), px(240)}, 2.0f}));
  EXPECT_EQ(window ? window->content_size() : geometry::Size<geometry::Pixels>{},
            (geometry::Size<geometry::Pixels>{px(320), px(240)}));
  EXPECT_EQ(moves.back(), (zuda::mouse::Position{px(50), px(30)}));
  window.reset();
}

void set_focus(const XConnection& probe, xcb_window_t window) {
  xcb_set_input_focus(probe.xcb(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  xcb_flush(probe.xcb());
}

void set_hidden(const XConnection& probe, xcb_window_t window) {
  const xcb_atom_t hidden = probe.atoms().net_wm_state_hidden;
  xcb_change_property(probe.xcb(), XCB_PROP_MODE_REPLACE, window, probe.atoms().net_wm_state, XCB_ATOM_ATOM, 32, 1,
                      &hidden);
}

void send_expose(const XConnection& probe, xcb_window_t window) {
  xcb_expose_event_t expose{};
  expose.response_type = XCB_EXPOSE;
  expose.window = window;
  expose.width = 1;
  expose.height = 1;
  xcb_send_event(probe.xcb(), 0, window, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char*>(&expose));
}

TEST(X11WindowEvents, EveryActivationButTheFirstDrawsAFrameBeforeTheActiveStatusArrives) {
  PlatformFixture f;
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  std::vector<std::string> events;
  run_until_quit(*f.platform, [&] {
    auto builder = window_at(0, 0, 200, 100);
    builder.is_focused = false;
    window = open_window(*f.platform, builder);
    const xcb_window_t id = x11(window).id();
    window->on_request_frame([&, id, started = false](bool force) mutable {
      events.push_back(force ? "forced frame" : "frame");
      if (!force || std::exchange(started, true)) return;
      // Hidden, so no paced frame comes between; a forced frame marks the start.
      set_hidden(*probe, id);
      send_expose(*probe, id);
      set_focus(*probe, id);
    });
    window->on_active_status_change([&, id, activations = 0](bool active) mutable {
      events.push_back(active ? "active" : "inactive");
      if (!active) {
        set_focus(*probe, id);
      } else if (++activations == 1) {
        set_focus(*probe, probe->root());
      } else {
        f.platform->quit();
      }
    });
  });
  const auto first_status = std::ranges::find_if(events, [](const std::string& e) { return e.find("active") != std::string::npos; });
  const auto marker = std::find(std::make_reverse_iterator(first_status), events.rend(), "forced frame");
  ASSERT_NE(marker, events.rend());
  EXPECT_THAT(std::vector<std::string>(marker.base(), events.end()),
              ElementsAre("active", "inactive", "frame", "active"));
  window.reset();
}

void set_states(const XConnection& probe, xcb_window_t window, const std::vector<xcb_atom_t>& states) {
  xcb_change_property(probe.xcb(), XCB_PROP_MODE_REPLACE, window, probe.atoms().net_wm_state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(states.size()), states.data());
  xcb_flush(probe.xcb());
}

// What the window answered when the window manager's change reached it.
struct SeenState {
  std::string name;
  bool maximized = false;
  bool fullscreen = false;
  bool tiled = false;
  friend bool operator==(const SeenState&, const SeenState&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SeenState& seen) {
    return out << seen.name << ": maximized " << seen.maximized << ", full screen " << seen.fullscreen << ", tiled "
               << seen.tiled;
  }
};

// The window manager changes a state without moving or resizing the window,
// as one does for a window already as large as the screen.
TEST(X11WindowEvents, AStateTheWindowManagerSetsIsKeptAndRedrawsTheWindowWithoutAMove) {
  PlatformFixture f;
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  const Atoms& atoms = probe->atoms();
  struct Step {
    const char* name;
    std::vector<xcb_atom_t> states;
    bool maximized;
    bool fullscreen;
  };
  const std::vector<Step> steps = {
      {"maximized both ways", {atoms.net_wm_state_maximized_vert, atoms.net_wm_state_maximized_horz}, true, false},
      {"maximized one way", {atoms.net_wm_state_maximized_vert}, false, false},
      {"full screen", {atoms.net_wm_state_fullscreen}, false, true},
      {"none", {}, false, false},
  };
  std::vector<SeenState> seen;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  std::size_t next = 0;
  run_until_quit(*f.platform, [&] {
    auto builder = window_at(0, 0, 200, 100);
    builder.title_bar = std::nullopt;
    window = open_window(*f.platform, builder);
    const xcb_window_t id = x11(window).id();
    const auto set_next = [&, id] { set_states(*probe, id, steps[next].states); };
    window->on_request_frame([&, set_next, started = false](bool force) mutable {
      if (force && !std::exchange(started, true)) set_next();
    });
    window->on_moved([&, set_next] {
      seen.push_back({steps[next].name, window->is_maximized(), window->is_fullscreen(),
                      window->window_decorations() ==
                          zuda::windowing::Decorations::client(zuda::windowing::Tiling::tiled())});
      if (++next == steps.size()) {
        f.platform->quit();
      } else {
        set_next();
      }
    });
  });
  std::vector<SeenState> expected;
  for (const Step& step : steps) {
    expected.push_back({step.name, step.maximized, step.fullscreen, step.maximized || step.fullscreen});
  }
  EXPECT_THAT(seen, ::testing::ElementsAreArray(expected));
  EXPECT_EQ(window->bounds(), (geometry::Bounds<geometry::Pixels>{{px(0), px(0)}, {px(200), px(100)}}))
      << "no state moved the window";
  window.reset();
}

// Both windows keep asking for frames, as an animation does.
TEST(X11WindowEvents, OnlyAMappedWindowIsAskedForFrames) {
  PlatformFixture f;
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  std::unique_ptr<zuda::platform::PlatformWindow> shown;
  std::unique_ptr<zuda::platform::PlatformWindow> hidden;
  int shown_frames = 0;
  int hidden_frames = 0;
  int hidden_frames_before_map = -1;
  int shown_frames_at_unmap = 0;
  int hidden_frames_once_unmapped = 0;
  int hidden_frames_at_end = 0;
  run_until_quit(*f.platform, [&] {
    shown = open_window(*f.platform, window_at(0, 0, 200, 100), 1);
    auto builder = window_at(300, 0, 200, 100);
    builder.is_visible = false;
    hidden = open_window(*f.platform, builder, 2);
    zuda::platform::frame_needed(*shown);
    zuda::platform::frame_needed(*hidden);
    // The shown window's paced frames are the clock.
    shown->on_request_frame([&](bool force) {
      if (force) return;
      zuda::platform::frame_needed(*shown);
      ++shown_frames;
      if (shown_frames == 10) {
        hidden_frames_before_map = hidden_frames;
        ASSERT_TRUE(hidden->map_window());
      }
      if (shown_frames_at_unmap == 0) return;
      // A few frames for the unmap to arrive, then the hidden window must stay quiet.
      if (shown_frames == shown_frames_at_unmap + 5) hidden_frames_once_unmapped = hidden_frames;
      if (shown_frames == shown_frames_at_unmap + 25) {
        hidden_frames_at_end = hidden_frames;
        f.platform->quit();
      }
    });
    hidden->on_request_frame([&](bool force) {
      if (force) return;
      zuda::platform::frame_needed(*hidden);
      if (++hidden_frames == 10) {
        xcb_unmap_window(probe->xcb(), x11(hidden).id());
        xcb_flush(probe->xcb());
        shown_frames_at_unmap = shown_frames;
      }
    });
  });
  EXPECT_EQ(hidden_frames_before_map, 0);
  EXPECT_GE(hidden_frames_once_unmapped, 10);
  EXPECT_EQ(hidden_frames_at_end, hidden_frames_once_unmapped);
  shown.reset();
  hidden.reset();
}

TEST(X11WindowEvents, AStillWindowIsAskedForAFrameOnlyWhenItNeedsOne) {
  PlatformFixture f;
  std::unique_ptr<zuda::platform::PlatformWindow> clock;
  std::unique_ptr<zuda::platform::PlatformWindow> still;
  int clock_frames = 0;
  int still_frames = 0;
  int still_frames_before_asking = -1;
  run_until_quit(*f.platform, [&] {
    clock = open_window(*f.platform, window_at(0, 0, 200, 100), 1);
    still = open_window(*f.platform, window_at(300, 0, 200, 100), 2);
    zuda::platform::frame_needed(*clock);
    clock->on_request_frame([&](bool force) {
      if (force) return;
      zuda::platform::frame_needed(*clock);
      ++clock_frames;
      if (clock_frames == 20) {
        still_frames_before_asking = still_frames;
        zuda::platform::frame_needed(*still);
      }
      if (clock_frames == 60) f.platform->quit();
    });
    still->on_request_frame([&](bool force) {
      if (!force) ++still_frames;
    });
  });
  EXPECT_EQ(still_frames_before_asking, 0);
  EXPECT_EQ(still_frames, 1) << "one frame for the one need, then no more";
  clock.reset();
  still.reset();
}

zuda::future::Future<void> mark_done(bool* done) {
  *done = true;
  co_return;
}

// What comes when the input arrives: the window draws nothing (still), a
// frame at every tick, as an animation does, or nothing but has a frame on
// its way to the window, held there by a server grab, and no ticks (hidden).
enum class Before { Still, DrawingEveryTick, FrameOnItsWay };
enum class Input { Key, Click, KeyAskingNothing };

void grab_server(const XConnection& probe) {
  xcb_grab_server(probe.xcb());
  // In force once the server has answered a request made after it.
  std::free(xcb_get_input_focus_reply(probe.xcb(), xcb_get_input_focus(probe.xcb()), nullptr));
}

zuda::future::Future<void> ungrab_server(const XConnection* probe) {
  xcb_ungrab_server(probe->xcb());
  xcb_flush(probe->xcb());
  co_return;
}

// The frame `input` asks for: whether it was drawn before the main loop
// turned to the work queued with the input (at once), or after (at a tick,
// or once the frame on its way was shown); none when no frame came.
std::optional<bool> drawn_before_queued_work(Before before, Input input_kind) {
  PlatformFixture f;
  auto probe = open_test_connection();
  if (!probe) {
    ADD_FAILURE() << "no probe connection";
    return std::nullopt;
  }
  testing::XTestInput input;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  bool sent = false;
  // The exposure that forces the frame on its way was sent.
  bool exposed = false;
  bool handled = false;
  bool queued_ran = false;
  std::optional<bool> drawn_first;
  const auto send = [&] {
    sent = true;
    if (input_kind == Input::Click) {
      input.move_pointer(50, 50);
      input.click(1);
    } else {
      input.type_key("a");
    }
  };
  run_until_quit(*f.platform, [&] {
    window = open_window(*f.platform, window_at(0, 0, 200, 100));
    const xcb_window_t id = x11(window).id();
    window->on_input([&, id](zuda::platform::PlatformInput event) {
      if (before == Before::FrameOnItsWay && !sent && std::holds_alternative<zuda::keyboard::KeyDownEvent>(event) &&
          !std::exchange(exposed, true)) {
        // The input method opened at this first key, with round trips the
        // grab would hold. Now ticks stop, and the exposure forces the frame
        // that goes on its way.
        set_hidden(*probe, id);
        send_expose(*probe, id);
        xcb_flush(probe->xcb());
      }
      const bool ours = input_kind == Input::Click ? std::holds_alternative<zuda::mouse::MouseDownEvent>(event)
                                                   : std::holds_alternative<zuda::keyboard::KeyDownEvent>(event);
      if (!ours || !sent || std::exchange(handled, true)) return zuda::platform::DispatchEventResult{};
      // As the application does: the input leaves something to draw.
      if (input_kind != Input::KeyAskingNothing) zuda::platform::frame_needed(*window);
      f.platform->foreground_executor().spawn(mark_done(&queued_ran)).detach();
      if (before == Before::FrameOnItsWay) f.platform->foreground_executor().spawn(ungrab_server(probe.get())).detach();
      // A frame drawn at once would have come by now; no tick comes for nothing.
      if (input_kind == Input::KeyAskingNothing) {
        f.platform->foreground_executor().spawn([](LinuxPlatform* platform) -> zuda::future::Future<void> {
          platform->quit();
          co_return;
        }(f.platform.get())).detach();
      }
      return zuda::platform::DispatchEventResult{};
    });
    window->on_active_status_change([&](bool active) {
      if (!active || sent) return;
      switch (before) {
        case Before::Still:
          send();
          return;
        case Before::DrawingEveryTick:
          zuda::platform::frame_needed(*window);
          return;
        case Before::FrameOnItsWay:
          input.type_key("b");
          return;
      }
    });
    window->on_request_frame([&, ticks = 0](bool force) mutable {
      if (handled) {
        if (!force && !drawn_first) {
          drawn_first = !queued_ran;
          f.platform->quit();
        }
        return;
      }
      if (before == Before::DrawingEveryTick && !force && !sent) {
        zuda::platform::frame_needed(*window);
        if (++ticks == 5) send();
      }
      if (before == Before::FrameOnItsWay && force && exposed && !sent) {
        send();
        // The frame cannot reach the window until the input has been handled.
        grab_server(*probe);
        zuda::scene::Scene scene;
        scene.finish();
        window->draw(scene);
      }
    });
  });
  window.reset();
  return drawn_first;
}

// A key is drawn as soon as its events are handled, before the main loop
// turns to what was queued meanwhile, or, when the last frame is still on
// its way to the window, as soon as that is shown, with no tick between. A
// click on a still window is drawn at once too. While the ticker runs a
// click is left to the ticks; whether one then comes before the queued work
// depends on where its events fall among the ticks, so no row asserts it.
TEST(X11WindowEvents, AKeyIsDrawnAtOnceOrOnceTheFrameOnItsWayIsShownAClickOnAStillWindowAtOnce) {
  struct Case {
    const char* name;
    Before before;
    Input input;
    std::optional<bool> drawn_before_queued_work;
  };
  const Case cases[] = {
      {"a key on a still window", Before::Still, Input::Key, true},
      {"a click on a still window", Before::Still, Input::Click, true},
      {"a key while every tick draws", Before::DrawingEveryTick, Input::Key, true},
      {"a key while a frame is on its way, no tick coming", Before::FrameOnItsWay, Input::Key, false},
      {"a key that asks for nothing", Before::Still, Input::KeyAskingNothing, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawn_before_queued_work(c.before, c.input), c.drawn_before_queued_work);
  }
}

}  // namespace
}  // namespace zuda_x11
