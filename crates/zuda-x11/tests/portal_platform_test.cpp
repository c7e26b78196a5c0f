/*
 * Runs a whole LinuxPlatform against a fake desktop portal and checks that colour scheme changes
 * reach the windows and that file dialogs name their parent window. In each test the portal is
 * made before the platform, and the platform's run call holds the test until a coroutine spawned
 * on the foreground executor calls quit. That coroutine stores what it saw in a run struct on the
 * test's stack, and the expectations are checked once the loop has ended.
 */
#include "zuda_x11/linux_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "x11_window.h"
#include "xdirs/testing/temp_dir.h"
#include "zuda/future/future.h"
#include "zuda/future/oneshot.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/testing/fake_portal.h"
#include "zuda_x11/testing/x_server.h"

namespace zuda_x11 {
namespace {

using ::testing::ElementsAre;
using zuda::future::Future;
using zuda::windowing::WindowAppearance;

// Never instantiated; it only supplies a type id for the window handles.
struct DesktopTestRoot {
  static constexpr std::string_view type_name = "zuda_x11::DesktopTestRoot";
};

// A platform on the test's X server and session bus.
struct DesktopFixture {
  // Declared before the platform, so the directory is removed only after the platform that was
  // given its path is gone.
  xdirs::testing::TempDir data;
  std::unique_ptr<LinuxPlatform> platform;

  DesktopFixture() {
    testing::x_server();
    zuda_gl::testing::set_up_test_rendering();
    auto opened = LinuxPlatform::open(LinuxPlatform::Options{data.path()});
    if (!opened) ADD_FAILURE() << opened.error().report();
    platform = *std::move(opened);
  }

  // The index tells the windows of one platform apart. A failure to open is recorded without
  // stopping the test, and the caller gets null.
  std::unique_ptr<zuda::platform::PlatformWindow> open(std::uint32_t index) {
    zuda::platform::PlatformWindowBuilder builder;
    builder.bounds = {{geometry::px(10), geometry::px(10)}, {geometry::px(200), geometry::px(100)}};
    auto opened = platform->open_window({{index, 1}, xstd::TypeId::of<DesktopTestRoot>()}, builder);
    EXPECT_TRUE(opened) << opened.error().report();
    return opened ? *std::move(opened) : nullptr;
  }
};

// The windows' appearance callbacks, in the order they ran; wakes a waiter
// once a number of them has run.
struct AppearanceRun {
  LinuxPlatform* platform;
  testing::FakePortal* portal;
  DesktopFixture* fixture;
  std::vector<std::unique_ptr<zuda::platform::PlatformWindow>> windows;
  std::vector<std::string> changes;
  // Holds at most one waiter; wake_at has a meaning only while it is set.
  std::optional<zuda::future::OneshotSender<bool>> waiter;
  std::size_t wake_at = 0;
  // What the test saw.
  std::vector<WindowAppearance> dark_phase;
  std::vector<WindowAppearance> light_phase;

  void watch(zuda::platform::PlatformWindow& window, std::string name) {
    // The callback keeps a pointer to this struct, so the struct must not move or go away while a
    // watched window can still report a change. The name is captured by copy.
    window.on_appearance_changed([this, name] {
      changes.push_back(name);
      // The exchange empties the waiter before sending, so later changes find none and cannot send
      // twice.
      if (waiter && changes.size() >= wake_at) std::move(*std::exchange(waiter, std::nullopt)).send(true);
    });
  }
  // Gives a receiver that is ready at once if enough callbacks have already run, so a change that
  // arrives before the call is not missed. Otherwise the sender is parked until the callback that
  // brings the total to the count.
  zuda::future::OneshotReceiver<bool> changes_reach(std::size_t count) {
    auto [sender, receiver] = zuda::future::oneshot<bool>();
    if (changes.size() >= count) {
      std::move(sender).send(true);
    } else {
      waiter.emplace(std::move(sender));
      wake_at = count;
    }
    // A name from a structured binding is not moved implicitly on return, so the move is spelled
    // out.
    return std::move(receiver);
  }
  // The platform's own appearance comes first, then the windows in the order they were opened.
  std::vector<WindowAppearance> read() const {
    std::vector<WindowAppearance> seen{platform->window_appearance()};
    for (const auto& window : windows) seen.push_back(window->appearance());
    return seen;
  }
};

// Steps through both phases. The first window's change to dark makes the count 1; the second
// window opens dark and adds nothing. The change to light then reaches both windows, 1 + 2 = 3.
// The windows are closed before the platform quits.
Future<void> follow_the_portal(AppearanceRun* run) {
  auto dark = run->changes_reach(1);
  [[maybe_unused]] const auto became_dark = co_await std::move(dark);
  run->windows.push_back(run->fixture->open(2));  // opened dark
  run->watch(*run->windows.back(), "second");
  run->dark_phase = run->read();
  run->portal->set_color_scheme(2);
  auto light = run->changes_reach(3);
  [[maybe_unused]] const auto became_light = co_await std::move(light);
  run->light_phase = run->read();
  run->windows.clear();
  run->platform->quit();
}

TEST(DesktopAppearance, FollowsThePortalsColorSchemeAndTellsEachWindowOnce) {
  testing::FakePortal portal(1);  // there when the platform opens and reads the setting
  DesktopFixture f;
  // The detached coroutine holds only a pointer to this struct, which stays valid because it lives
  // until after the platform's run call returns.
  AppearanceRun run{f.platform.get(), &portal, &f, {}, {}, std::nullopt, 0, {}, {}};
  f.platform->run([&] {
    run.windows.push_back(f.open(1));  // opened before the portal answers: light, then dark
    run.watch(*run.windows[0], "first");
    f.platform->foreground_executor().spawn(follow_the_portal(&run)).detach();
  });
  EXPECT_THAT(run.dark_phase, ElementsAre(WindowAppearance::Dark, WindowAppearance::Dark, WindowAppearance::Dark));
  EXPECT_THAT(run.light_phase, ElementsAre(WindowAppearance::Light, WindowAppearance::Light, WindowAppearance::Light));
  // Once each change; the second window only saw the change to light.
  EXPECT_THAT(run.changes, ElementsAre("first", "first", "second"));
}

struct ParentRun {
  LinuxPlatform* platform;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  // The outer optional stays empty until the prompt is answered. Inside it the answer can be an
  // error, or a success that carries no paths when the user cancels.
  std::optional<zuda::platform::PathPromptAnswer> answer;
};

Future<void> prompt_from_the_window(ParentRun* run) {
  auto prompt = run->platform->prompt_for_paths({});
  run->answer = co_await std::move(prompt);
  // The window stays open until the answer is in, so it is there to be named as the parent.
  run->window.reset();
  run->platform->quit();
}

TEST(DesktopDialogs, NameTheFocusedWindowAsTheirParent) {
  testing::FakePortal portal;
  DesktopFixture f;
  // Queued before the loop starts, so the answer is waiting when the dialog call arrives. The 1 is
  // the portal's response code for a cancelled request.
  portal.answer_next({1, {}, false});
  ParentRun run{f.platform.get(), nullptr, std::nullopt};
  std::string expected;
  f.platform->run([&] {
    run.window = f.open(1);
    // The portal names an X11 parent as "x11:" and the window id in bare hexadecimal: id 0x2a
    // would give "x11:2a".
    expected = fmt::format("x11:{:x}", dynamic_cast<X11Window&>(*run.window).id());
    f.platform->foreground_executor().spawn(prompt_from_the_window(&run)).detach();
  });
  // Both layers must be present before the double dereference below.
  ASSERT_TRUE(run.answer && run.answer->has_value());
  EXPECT_EQ(**run.answer, std::nullopt) << "cancelled";
  const auto calls = portal.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].parent_window, expected);
}

}  // namespace
}  // namespace zuda_x11
