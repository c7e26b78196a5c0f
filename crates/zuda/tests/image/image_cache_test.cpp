/*
 * Tests how images are loaded through the app's asset cache: who shares a load, who is told when
 * it ends, how long results and errors are kept, and what is released past the memory budget. A
 * fake fetcher replaces the network, and the test dispatcher replaces threads and the clock, so a
 * test asks once, runs the pending work and asks again. The first answer is empty while loading; a
 * later one holds an image or an error. Notifications need one more step, a simulated window
 * frame. The last tests use small asset types of their own to reach the cache without images.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include "image_fixtures.h"
#include "window/paint_fixture.h"
#include "xlog/testing/log_capture.h"
#include "zuda/asset/asset_cache.h"
#include "zuda/asset/http_fetcher.h"
#include "zuda/image/image_assets.h"
#include "zuda/image/image_source.h"
#include "zuda/window/use_asset.h"

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using image::ImageLoadResult;
using image::ImageSource;
using image::testing::Bytes;
using ::testing::ElementsAre;
using ::testing::Optional;

// Answers from a table of replies and counts the requests; an address with no
// reply gets a 404 with an empty body.
class FakeFetcher final : public asset::HttpFetcher {
 public:
  void reply(std::string uri, std::uint16_t status, std::string reason, Bytes body) {
    // The map is locked here and in get, so a reply can be set while a request runs on another
    // thread.
    std::lock_guard guard(lock_);
    replies_[std::move(uri)] = {status, std::move(reason), std::move(body)};
  }
  int requests() const { return requests_.load(); }

  future::Future<xstd::Result<asset::FetchedResponse>> get(std::string uri, std::size_t) override {
    // Counted before the lookup, so requests answered with the default 404 count as well.
    ++requests_;
    asset::FetchedResponse response{404, "Not Found", Bytes{}};
    {
      std::lock_guard guard(lock_);
      // The reply is copied, not taken, so repeated requests get the same answer and the lock is
      // released before returning.
      if (const auto found = replies_.find(uri); found != replies_.end()) response = found->second;
    }
    co_return response;
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, asset::FetchedResponse> replies_;
  std::atomic<int> requests_{0};
};

struct ImageCacheFixture : PaintFixture {
  std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
  // Two separate entities let a test tell which view was notified. These initialisers run before
  // the constructor body, which registers observers on both.
  Entity<Counter> first_view = update([](AppManager& manager) { return manager.app().new_entity<Counter>([](auto&) { return Counter{}; }); });
  Entity<Counter> second_view = update([](AppManager& manager) { return manager.app().new_entity<Counter>([](auto&) { return Counter{}; }); });
  int first_notified = 0;
  int second_notified = 0;
  // Filled in by the constructor and held as members, so that they last as long as the counters
  // their callbacks change.
  std::optional<subscription::Subscription> first_observer;
  std::optional<subscription::Subscription> second_observer;

  ImageCacheFixture() {
    update([&](AppManager& manager) {
      App& app = manager.app();
      app.set_http_fetcher(fetcher);
      // The callbacks capture this, so the fixture has to stay where it was built. Returning true
      // keeps an observer for further notifications.
      first_observer = app.on_notify_entity(first_view, [this](AppManager&) { ++first_notified; return true; });
      second_observer = app.on_notify_entity(second_view, [this](AppManager&) { ++second_notified; return true; });
    });
  }

  // use_data as `view` asks for it while it is drawn.
  std::optional<ImageLoadResult> use(const ImageSource& source, const Entity<Counter>& view) {
    // The view has to be on the rendered stack during the call, since that is how use_data knows
    // whom to notify. The outer optional is empty while loading; the result inside it tells an
    // image from an error.
    return in_window([&](window::Window& window, App& app) {
      return window.rendered_view_stack().with_view(view.entity_id(), [&] { return source.use_data(nullptr, window, app); });
    });
  }

  // Runs work until none is ready. It neither moves the clock nor draws a frame; tests do those
  // separately.
  void run() { platform->dispatcher().run_until_parked(); }
  void advance(std::chrono::milliseconds by) { platform->dispatcher().advance_clock(by); }
  std::size_t retained_bytes() {
    return update([](AppManager& manager) { return manager.app().asset_cache().retained_bytes(); });
  }
};

TEST(ImageCache, TwoElementsWithOneAddressMakeOneRequestAndOnlyTheFirstViewIsNotified) {
  ImageCacheFixture f;
  f.fetcher->reply("https://images.test/cat.png", 200, "OK", image::testing::qoi(2, 3, {1, 2, 3, 255}));
  const ImageSource source = ImageSource::from_text("https://images.test/cat.png");
  // An empty answer means the load is under way. The second view's call joins it rather than
  // starting another.
  EXPECT_FALSE(f.use(source, f.first_view).has_value());
  EXPECT_FALSE(f.use(source, f.second_view).has_value());
  f.run();
  EXPECT_EQ(f.fetcher->requests(), 1);
  // The view hears of it at the window's next frame, not when the load ends.
  EXPECT_EQ(f.first_notified, 0);
  f.test_window().simulate_request_frame();
  EXPECT_EQ(f.first_notified, 1);
  EXPECT_EQ(f.second_notified, 0);
  // A further frame must not repeat the notification.
  f.test_window().simulate_request_frame();
  EXPECT_EQ(f.first_notified, 1);

  const auto first = f.use(source, f.first_view);
  const auto second = f.use(source, f.second_view);
  ASSERT_TRUE(first && *first);
  ASSERT_TRUE(second && *second);
  // Comparing the handles, not the pixels, is what shows that both views got the same image.
  EXPECT_EQ(**first, **second);  // one decoded image for both
  EXPECT_EQ((**first)->frame(0).width, 2u);
  EXPECT_EQ((**first)->scale_factor(), 1.0f);
  EXPECT_EQ(f.fetcher->requests(), 1);
  EXPECT_EQ(f.retained_bytes(), 2u * 3u * 4u) << "a decoded image counts its frames' bytes";
}

TEST(ImageCache, AWindowClosedBeforeTheLoadEndsIsToldNothing) {
  ImageCacheFixture f;
  f.fetcher->reply("https://images.test/cat.png", 200, "OK", image::testing::qoi(2, 3, {1, 2, 3, 255}));
  EXPECT_FALSE(f.use(ImageSource::from_text("https://images.test/cat.png"), f.first_view).has_value());
  // Closed between asking and running the load: the request is still made, but there is no window
  // frame left to pass the news to the view.
  f.test_window().simulate_close();
  f.run();
  EXPECT_EQ(f.fetcher->requests(), 1);
  EXPECT_EQ(f.first_notified, 0);
}

TEST(ImageCache, AFailedLoadKeepsItsErrorAndIsNotFetchedAgain) {
  ImageCacheFixture f;
  const std::string address = "https://images.test/missing.png";
  f.fetcher->reply(address, 404, "Not Found", image::testing::bytes_of("Not Found\r\nmore text\r\n"));
  const ImageSource source = ImageSource::from_text(address);
  // Created before the load runs, since the failure is logged then.
  xlog::testing::LogCapture capture;
  EXPECT_FALSE(f.use(source, f.first_view).has_value());
  f.run();
  for (int i = 0; i < 2; ++i) {
    const auto result = f.use(source, f.first_view);
    ASSERT_TRUE(result && !*result);
    // Only the first line of the body is quoted; "more text" after the line break is dropped.
    EXPECT_EQ(result->error().message(), "unexpected http status for " + address + ": 404 Not Found, body: Not Found");
  }
  EXPECT_EQ(f.fetcher->requests(), 1);
  // Exactly one entry, although the error was returned twice: it is logged for the load, not for
  // each use.
  EXPECT_THAT(capture.messages(xlog::Level::Error),
              ElementsAre("Failed to load asset: unexpected http status for " + address + ": 404 Not Found, body: Not Found"));
}

TEST(ImageCache, AFailureIsForgottenOnceNobodyAsksForItSoAskingAgainRetries) {
  ImageCacheFixture f;
  const std::string address = "https://images.test/blip.png";
  const ImageSource source = ImageSource::from_text(address);
  // No reply is set yet, so the fetcher answers with its default 404.
  EXPECT_FALSE(f.use(source, f.first_view).has_value());
  f.run();
  // Drawn on, the element keeps its error and nothing is fetched again.
  for (int i = 0; i < 4; ++i) {
    // Each ask marks the entry as used, so 20 seconds pass in all without the error being
    // forgotten.
    f.advance(5s);
    const auto result = f.use(source, f.first_view);
    ASSERT_TRUE(result && !*result);
  }
  EXPECT_EQ(f.fetcher->requests(), 1);

  // Nobody asks for a while; then the address answers again.
  f.fetcher->reply(address, 200, "OK", image::testing::qoi(2, 2, {1, 2, 3, 255}));
  // Advancing without asking lets the failed entry lapse; the next use finds nothing and starts
  // the second request.
  f.advance(asset::kUnusedAfter);
  EXPECT_FALSE(f.use(source, f.first_view).has_value()) << "loading again";
  f.run();
  const auto result = f.use(source, f.first_view);
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((**result)->frame(0).width, 2u);
  EXPECT_EQ(f.fetcher->requests(), 2);
}

// A stand-in for a decoded image of `mib` mebibytes.
struct SizedStandIn {
  char name;
  int mib;
  friend bool operator==(const SizedStandIn&, const SizedStandIn&) = default;
};
struct SizedStandInAsset {
  using Source = SizedStandIn;
  struct SourceHash {
    // Hashing the name alone is enough: equal values have equal names, and equality settles the
    // rest.
    std::size_t operator()(const SizedStandIn& sized) const noexcept { return std::hash<char>()(sized.name); }
  };
  using SourceEqual = std::equal_to<SizedStandIn>;
  using Output = int;
  static future::Future<int> load(SizedStandIn sized, App&) { co_return sized.mib; }
  // Only reports a size, so nothing this large is allocated: 100 becomes 104,857,600 bytes. The
  // cast comes before the shift to avoid overflowing int.
  static std::size_t retained_bytes(int mib) { return std::size_t(mib) << 20; }
};

TEST(ImageCache, PastItsBudgetTheCacheReleasesWhatWasDrawnLeastRecentlyAndNotForAWhile) {
  ImageCacheFixture f;
  // Asks for `sized` as a frame drawing it would; whether that started a load.
  const auto ask = [&](SizedStandIn sized) {
    return f.update([&](AppManager& manager) { return manager.app().fetch_asset<SizedStandInAsset>(sized).second; });
  };
  // Starts the load, lets it end, and asks again, which counts it.
  const auto load = [&](SizedStandIn sized) {
    ASSERT_TRUE(ask(sized));
    f.run();
    ASSERT_FALSE(ask(sized));
  };
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const SizedStandIn a{'a', 100}, b{'b', 100}, c{'c', 100}, d{'d', 50};
  // The one-second gaps give a, b and c different last-use times, so which one is oldest is not in
  // doubt.
  load(a);
  f.advance(1s);
  load(b);
  f.advance(1s);
  load(c);
  // Guards the premise: with a budget of 300 MiB or more, nothing would ever need releasing here.
  ASSERT_GT(300 * kMiB, asset::kRetainedBytes);
  EXPECT_EQ(f.retained_bytes(), 300 * kMiB) << "all three are drawn: past the budget, nothing goes";

  // A while later, c is still drawn; d comes.
  f.advance(asset::kUnusedAfter + 500ms);
  // Refreshes c, leaving a and b both unused for longer than the limit. With d the total would be
  // 350 MiB; dropping a brings it to 250, and b stays although it could have gone too.
  ASSERT_FALSE(ask(c));
  load(d);
  EXPECT_EQ(f.retained_bytes(), 250 * kMiB) << "a, drawn least recently, went; that was enough";
  EXPECT_FALSE(ask(b));
  EXPECT_FALSE(ask(c));
  EXPECT_FALSE(ask(d));
  // Asked last because it starts a new load, which would disturb the checks before it.
  EXPECT_TRUE(ask(a)) << "released: asking again loads it again";
}

TEST(ImageCache, EmbeddedPathsAndAddressesThatAreNotFetched) {
  ImageCacheFixture f;
  f.update([&](AppManager& manager) {
    // The entry named like an SVG holds QOI bytes, so it decodes only if the content outranks the
    // name.
    manager.app().set_asset_manager(std::make_shared<image::testing::MapAssetManager>(
        std::map<std::string, Bytes, std::less<>>{{"icons/raster.svg", image::testing::qoi(4, 4, {9, 9, 9, 255})}}));
  });
  struct Case {
    std::string_view text;
    std::optional<std::string_view> error;
  };
  const Case cases[] = {
      {"icons/unknown.svg", "asset error: Embedded resource not found: icons/unknown.svg"},
      // A known signature decodes whatever the name says.
      {"icons/raster.svg", std::nullopt},
      {"file:///etc/passwd", "error: unsupported image address scheme: file"},
      {"ftp://images.test/a.png", "error: unsupported image address scheme: ftp"},
  };
  xlog::testing::LogCapture capture;
  for (const Case& c : cases) {
    const ImageSource source = ImageSource::from_text(c.text);
    // Even a refused address answers empty at first; the error arrives through the load like any
    // other.
    EXPECT_FALSE(f.use(source, f.first_view).has_value()) << c.text;
    f.run();
    const auto result = f.use(source, f.first_view);
    ASSERT_TRUE(result.has_value()) << c.text;
    if (c.error) {
      ASSERT_FALSE(*result) << c.text;
      EXPECT_EQ(result->error().message(), *c.error);
    } else {
      ASSERT_TRUE(*result) << result->error().message();
      EXPECT_EQ((**result)->frame(0).width, 4u);
    }
  }
  // Embedded paths and refused schemes must both be settled without reaching the fetcher.
  EXPECT_EQ(f.fetcher->requests(), 0);
  EXPECT_THAT(capture.messages(xlog::Level::Error),
              ::testing::Contains("Failed to load asset: asset error: Embedded resource not found: icons/unknown.svg"));
  EXPECT_EQ(capture.records().front().target, "zuda::asset::asset_logger");
}

TEST(ImageCache, DecodedAndEncodedImagesInMemory) {
  ImageCacheFixture f;
  const auto encoded = std::make_shared<const image::Image>(
      image::Image::from_bytes(image::ImageFormat::Bmp, image::testing::bmp24(3, 1, {1, 2, 3, 255})));
  const ImageSource source(encoded);
  // Encoded bytes already in memory still have to be decoded, so the first use is empty just as
  // for an address.
  EXPECT_FALSE(f.use(source, f.first_view).has_value());
  f.run();
  const auto decoded = f.use(source, f.first_view);
  ASSERT_TRUE(decoded && *decoded);
  EXPECT_EQ((**decoded)->frame(0).width, 3u);

  // A decoded image answers at once.
  const auto at_once = f.use(ImageSource(**decoded), f.first_view);
  // No run() comes between asking and checking, so any deferred work would leave this empty.
  ASSERT_TRUE(at_once && *at_once);
  EXPECT_EQ(**at_once, **decoded);
}

// Every source of this asset hashes alike.
struct CollidingAsset {
  using Source = int;
  struct SourceHash {
    std::size_t operator()(int) const noexcept { return 7; }
  };
  using SourceEqual = std::equal_to<int>;
  using Output = int;
  // The result depends on the source, so a mix-up shows in the value. This type defines no
  // retained_bytes, unlike SizedStandInAsset, so the cache has to work without it.
  static future::Future<int> load(int source, App&) { co_return source * 10; }
};

TEST(ImageCache, SourcesWithCollidingHashesStayApart) {
  ImageCacheFixture f;
  const auto [one, one_created] = f.update([](AppManager& manager) { return manager.app().fetch_asset<CollidingAsset>(1); });
  // Sources 1 and 2 both hash to 7. A cache that trusted the hash alone would hand back the first
  // task here, giving 10 instead of 20 and reporting nothing created.
  const auto [two, two_created] = f.update([](AppManager& manager) { return manager.app().fetch_asset<CollidingAsset>(2); });
  const auto [again, again_created] = f.update([](AppManager& manager) { return manager.app().fetch_asset<CollidingAsset>(1); });
  EXPECT_TRUE(one_created);
  EXPECT_TRUE(two_created);
  EXPECT_FALSE(again_created);
  f.run();
  auto poll = [](future::SharedTask<int> task) {
    // The address of this local only identifies the poller. A no-op waker is enough because run()
    // has already finished the tasks, so nobody needs waking after the lambda returns.
    const char waiter = 0;
    return task.poll(&waiter, future::Waker::noop());
  };
  EXPECT_THAT(poll(one), Optional(10));
  EXPECT_THAT(poll(two), Optional(20));
  EXPECT_THAT(poll(again), Optional(10));
}

}  // namespace
}  // namespace zuda::tests
