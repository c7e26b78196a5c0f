/*
 * Holds the behavior that each platform implementation has to show, as a set of tests registered
 * at run time for a given target. register_platform_contract pairs each check with the target in a
 * ContractTest, which makes a new platform and passes it to the check. The window checks share a
 * pattern: make calls, verify that no callback ran inside them, then let target.run_until turn the
 * event loop until a condition holds or it gives up.
 */
#include "zuda/testing/platform_contract.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "xlog/testing/log_capture.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/future/waker.h"
#include "zuda/image/image.h"
#include "zuda/platform/frame_demand.h"

namespace zuda::testing {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::px;

// Exists for its type id alone, which window handles need; nothing here creates one.
struct ContractRoot {
  static constexpr std::string_view type_name = "zuda::testing::ContractRoot";
};

// Each check that opens a window uses an index of its own, so their handles differ.
windowing::AnyWindowHandle contract_handle(std::uint32_t index) {
  return windowing::AnyWindowHandle{{index, 1}, xstd::TypeId::of<ContractRoot>()};
}

using ContractBody = void (*)(const PlatformUnderTest&, platform::Platform&);

class ContractTest final : public ::testing::Test {
 public:
  ContractTest(PlatformUnderTest target, ContractBody body) : target_(std::move(target)), body_(body) {}

  void TestBody() override {
    // Each test gets its own platform, so windows and clipboard contents held by one platform
    // object do not carry over. A failed ASSERT inside the body only leaves the body, and the
    // platform is still destroyed on return.
    std::shared_ptr<platform::Platform> platform = target_.make();
    ASSERT_TRUE(platform);
    body_(target_, *platform);
  }

 private:
  PlatformUnderTest target_;
  ContractBody body_;
};

// A window of `size` placed on the primary display, with the default options.
std::unique_ptr<platform::PlatformWindow> open_window(platform::Platform& platform, std::uint32_t index,
                                                      geometry::Size<Pixels> size) {
  platform::PlatformWindowBuilder options;
  options.bounds = {{px(40), px(30)}, size};
  auto window = platform.open_window(contract_handle(index), std::move(options));
  // The error is read only when the expectation fails, which is when there is one. Callers must
  // then check for null before using the window.
  EXPECT_TRUE(window.has_value()) << window.error().report();
  return window ? std::move(*window) : nullptr;
}

void displays_start_at_the_origin(const PlatformUnderTest&, platform::Platform& platform) {
  const auto displays = platform.displays();
  ASSERT_FALSE(displays.empty());
  const auto primary = platform.primary_display();
  ASSERT_TRUE(primary);
  bool primary_listed = false;
  for (const auto& display : displays) {
    // The primary display may be a separate object from the listed one, so ids are compared rather
    // than pointers.
    primary_listed |= display->id() == primary->id();
    const Bounds<Pixels> bounds = display->bounds();
    EXPECT_EQ(bounds.origin, (geometry::Point<Pixels>{}));
    const Bounds<Pixels> placement = display->default_bounds();
    EXPECT_GE(placement.origin.x, px(0));
    EXPECT_GE(placement.origin.y, px(0));
    // The origin was just required to be zero, so the right and bottom edges can be compared with
    // the display's size directly.
    EXPECT_LE(placement.origin.x + placement.size.width, bounds.size.width);
    EXPECT_LE(placement.origin.y + placement.size.height, bounds.size.height);
  }
  EXPECT_TRUE(primary_listed);
}

void only_web_and_mail_links_open(const PlatformUnderTest&, platform::Platform& platform) {
  xlog::testing::LogCapture capture;
  // Each entry is refused for a different reason: a local file, a script, something shaped like a
  // command line option, a space, and a line break after an otherwise good address.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "-x", "https://a b", "https://a.b/\nx"}) {
    platform.open_url(refused);
  }
  // The count is exact, so a second warning for one link, or an unrelated one, also fails the
  // check.
  EXPECT_EQ(capture.messages(xlog::Level::Warn).size(), 5u) << "each refusal is logged, nothing started";
}

void screen_capture_is_unsupported(const PlatformUnderTest&, platform::Platform& platform) {
  EXPECT_FALSE(platform.is_screen_capture_supported());
  auto sources = platform.screen_capture_sources();
  // The waker does nothing, so the answer has to be ready on the first poll. The outer value says
  // that the future is done, the inner one whether it succeeded.
  auto outcome = sources.poll(future::Waker::noop());
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error().message(), platform::kNoScreenCapture);
}

// Each write replaces the whole clipboard: metadata goes with the text it
// came with, and nothing of an earlier write is read back.
void the_clipboard_keeps_what_was_written(const PlatformUnderTest&, platform::Platform& platform) {
  using clipboard::ClipboardItem;
  using clipboard::ClipboardString;
  const auto png = image::Image::from_bytes(image::ImageFormat::Png, {0x89, 'P', 'N', 'G'});
  struct Case {
    const char* name;
    ClipboardItem written;
    std::optional<ClipboardItem> read;
  };
  // The cases run in order on one clipboard, so each also checks that the one before it is gone.
  // In the joined case \"ab\" and \"cd\" read back as \"abcd\", without the image or the metadata
  // \"m\". The last case expects that writing an empty item clears what was there.
  const Case cases[] = {
      {"text with metadata", ClipboardItem({ClipboardString{"copied", "{\"m\":1}"}}),
       ClipboardItem({ClipboardString{"copied", "{\"m\":1}"}})},
      {"text alone", ClipboardItem::new_string("copied text"), ClipboardItem::new_string("copied text")},
      {"an image", ClipboardItem({png}), ClipboardItem({png})},
      {"texts joined", ClipboardItem({ClipboardString{"ab", "m"}, png, ClipboardString{"cd", std::nullopt}}),
       ClipboardItem::new_string("abcd")},
      {"nothing", ClipboardItem(), std::nullopt},
  };
  for (const Case& c : cases) {
    platform.write_to_clipboard(c.written);
    EXPECT_EQ(platform.read_from_clipboard(), c.read) << c.name;
  }
}

void a_window_opens_as_asked(const PlatformUnderTest&, platform::Platform& platform) {
  const auto window = open_window(platform, 1, {px(400), px(300)});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->content_size(), (geometry::Size<Pixels>{px(400), px(300)}));
  EXPECT_GT(window->scale_factor(), 0.0f);
  window->set_title("Contract");
  EXPECT_EQ(window->get_title(), "Contract");
  // No input handler was set, so there is none to take.
  EXPECT_FALSE(window->take_input_handler().has_value());
}

void deferred_steps_reach_the_window_after_the_caller(const PlatformUnderTest& target,
                                                      platform::Platform& platform) {
  const auto window = open_window(platform, 2, {px(400), px(300)});
  ASSERT_TRUE(window);
  std::vector<geometry::Size<Pixels>> resizes;
  int moves = 0;
  window->on_resize([&](geometry::Size<Pixels> size, float) { resizes.push_back(size); });
  window->on_moved([&] { ++moves; });

  // Both values differ from those the window opened with, 400 by 300 at 40,30, so the waits below
  // cannot be met by the starting state.
  const geometry::Size<Pixels> size{px(500), px(350)};
  const geometry::Point<Pixels> origin{px(60), px(70)};
  window->resize(size);
  window->set_origin(origin);
  window->activate();
  EXPECT_TRUE(resizes.empty()) << "nothing reaches the window inside the caller";
  EXPECT_EQ(moves, 0);

  // The new size and its callback may arrive in either order, so the wait is for both. Only the
  // last report is compared, which allows sizes in between.
  EXPECT_TRUE(target.run_until(platform, [&] { return window->content_size() == size && !resizes.empty(); }));
  EXPECT_EQ(resizes.back(), size);
  // One convention: the origin set is the origin read, top left and y down.
  EXPECT_TRUE(target.run_until(platform, [&] { return window->origin() == origin && moves > 0; }));
  EXPECT_EQ(window->bounds().origin, origin);
}

void a_dropped_window_calls_nothing_back(const PlatformUnderTest& target, platform::Platform& platform) {
  auto window = open_window(platform, 3, {px(200), px(100)});
  ASSERT_TRUE(window);
  int calls = 0;
  window->on_request_frame([&](bool) { ++calls; });
  window->on_resize([&](geometry::Size<Pixels>, float) { ++calls; });
  window->on_active_status_change([&](bool) { ++calls; });
  window->on_close([&] { ++calls; });
  // These two calls leave work pending when the window is dropped, which is what could still reach
  // a callback.
  window->resize({px(300), px(200)});
  window->activate();
  window.reset();
  // The wait is expected to give up with calls still at zero. That includes on_close: dropping a
  // window is not reported as closing it.
  EXPECT_FALSE(target.run_until(platform, [&] { return calls > 0; }));
}

// The quit hides the windows before it waits for the program's last writes:
// gone from the screen within the call, and quiet from then on.
void a_hidden_window_gives_up_the_keyboard_and_asks_for_no_frame(const PlatformUnderTest& target,
                                                                  platform::Platform& platform) {
  const auto window = open_window(platform, 4, {px(300), px(200)});
  ASSERT_TRUE(window);
  std::vector<bool> reported;
  int frames = 0;
  window->on_active_status_change([&](bool active) { reported.push_back(active); });
  window->on_request_frame([&](bool) { ++frames; });
  window->activate();
  // Losing the keyboard can only be shown for a window that has it, so the check stops here if
  // activation does not arrive.
  ASSERT_TRUE(target.run_until(platform, [&] { return window->is_active(); }));
  // Activation may already have been reported, so later reports are measured against this count
  // rather than zero.
  const std::size_t reported_before = reported.size();

  window->hide();
  EXPECT_FALSE(window->is_active()) << "the keyboard goes with the window, within the call";
  EXPECT_EQ(reported.size(), reported_before) << "nothing reaches the window inside the caller";
  EXPECT_TRUE(target.run_until(platform, [&] { return reported.size() > reported_before && !reported.back(); }))
      << "the lost activation is reported on a later turn";

  // Counted only after the loss was reported, so frames asked for before or while hiding do not
  // matter. The explicit demand that follows must go unanswered as long as the window is hidden.
  const int frames_hidden = frames;
  platform::frame_needed(*window);
  EXPECT_FALSE(target.run_until(platform, [&] { return frames > frames_hidden; }));
  // Hiding must not change the size.
  EXPECT_EQ(window->content_size(), (geometry::Size<Pixels>{px(300), px(200)}));
}

}  // namespace

// To be called before RUN_ALL_TESTS, since tests registered later are not run. A target named
// \"x\" gets the suite \"PlatformContract/x\", so targets need different names to be told apart in
// the results.
void register_platform_contract(PlatformUnderTest target) {
  const std::string suite = "PlatformContract/" + target.name;
  const auto add = [&](const char* name, ContractBody body) {
    // The test framework owns what its factory returns.
    ::testing::RegisterTest(suite.c_str(), name, nullptr, nullptr, __FILE__, __LINE__,
                            [target, body]() -> ::testing::Test* { return new ContractTest(target, body); });
  };
  add("DisplaysStartAtTheOrigin", displays_start_at_the_origin);
  add("OnlyWebAndMailLinksOpen", only_web_and_mail_links_open);
  add("ScreenCaptureIsUnsupported", screen_capture_is_unsupported);
  add("TheClipboardKeepsWhatWasWritten", the_clipboard_keeps_what_was_written);
  add("AWindowOpensAsAsked", a_window_opens_as_asked);
  add("DeferredStepsReachTheWindowAfterTheCaller", deferred_steps_reach_the_window_after_the_caller);
  add("ADroppedWindowCallsNothingBack", a_dropped_window_calls_nothing_back);
  add("AHiddenWindowGivesUpTheKeyboardAndAsksForNoFrame", a_hidden_window_gives_up_the_keyboard_and_asks_for_no_frame);
}

}  // namespace zuda::testing
