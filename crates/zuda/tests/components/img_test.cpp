/*
 * Draws pictures in a simulated window and checks the size they take, what replaces them while
 * loading or after a failure, how animations advance, when atlas entries go, and which cache is
 * asked for a resource. A test scripts the source's answer, draws through ImgFixture, moves the
 * dispatcher's clock by hand and draws again, then reads the bounds reported by the enclosing box
 * or a shared paint counter. Answers and counters sit behind shared pointers, because elements are
 * rebuilt for each draw and the test must still reach the same values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "components/box_fixture.h"
#include "zuda/components/img.h"
#include "zuda/components/svg.h"
#include "zuda/element/empty.h"
#include "zuda/image/any_image_cache.h"
#include "zuda/platform/platform_atlas.h"
#include "zuda/testing/styled_test_element.h"

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using components::Div;
using components::Img;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using image::ImageLoadResult;
using window::Window;

// An image of one frame per width given, each `height` high and shown
// for `delay_ms`.
std::shared_ptr<const image::RenderImage> image_of(std::vector<std::uint32_t> widths, std::uint32_t height,
                                                   std::uint32_t delay_ms = 100) {
  image::Frames frames;
  for (const std::uint32_t width : widths) {
    // Four bytes per pixel, with `width` widened first so that the product is not computed in 32
    // bits.
    frames.push_back(image::Frame{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255),
                                  {delay_ms, 1}});
  }
  return std::make_shared<const image::RenderImage>(std::move(frames), 1.0f);
}

// A source that answers what the test sets: none while loading.
struct ScriptedSource {
  // The closure made by `source()` copies this pointer and not the answer, so writing `*answer`
  // after a draw changes what later draws get, even through a source made earlier.
  std::shared_ptr<std::optional<ImageLoadResult>> answer = std::make_shared<std::optional<ImageLoadResult>>();

  image::ImageSource source() const {
    return image::ImageSource(std::make_shared<const image::CustomImageLoad>(
        [answer = answer](Window&, App&) { return *answer; }));
  }
};

// A 400 × 300 box holding the image; the image's bounds after each draw.
struct ImgFixture : BoxFixture {
  std::optional<Bounds<Pixels>> drawn;

  // `make` runs inside the draw callback and builds a new Img there, so whatever it captures by
  // reference has to be alive whenever the box is drawn.
  void draw_image(std::function<Img()> make) {
    draw([this, make = std::move(make)](Window&, App&) {
      // Without this, a draw that reports no child bounds would leave the previous draw's value
      // behind, and Animation could not record its -1.
      drawn.reset();
      return sized_box(400, 300)
          .child(make())
          .on_children_prepainted([this](std::span<const Bounds<Pixels>> bounds, Window&, App&) {
            if (!bounds.empty()) drawn = bounds.front();
          });
    });
  }
  void advance(std::chrono::milliseconds by) { platform->dispatcher().advance_clock(by); }
};

// A stand-in that counts its paints.
element::AnyElement counted(std::shared_ptr<int> paints) {
  return element::into_any_element(zuda::testing::StyledTestElement(style::Style{}).on_paint(
      [paints](const auto*, const auto&, Window&, App&) { ++*paints; }));
}

// The 200 × 100 picture has a ratio of 2: a height of 40 px gives a width of 80 px, and a width of
// 50 px gives a height of 25 px. The 50% case takes half of the 400 px box, 200 px, and expects a
// height of 100 px.
TEST(Img, SizesFromTheImageAndAnAbsoluteOtherSide) {
  const auto picture = image_of({200}, 100);
  const struct {
    const char* label;
    std::optional<geometry::Length> width, height;
    geometry::Size<Pixels> expected;
  } cases[] = {
      {"both auto: the image's size", {}, {}, {px(200), px(100)}},
      {"width auto, height 40 px", {}, geometry::Length(px(40)), {px(80), px(40)}},
      {"height auto, width 50%: the image's height", geometry::Length(geometry::relative(0.5f)), {}, {px(200), px(100)}},
      {"height auto, width 50 px", geometry::Length(px(50)), {}, {px(50), px(25)}},
  };
  for (const auto& each : cases) {
    ImgFixture f;
    f.draw_image([&] {
      Img picture_element = components::img(image::ImageSource(picture));
      if (each.width) picture_element.style().size.width = *each.width;
      if (each.height) picture_element.style().size.height = *each.height;
      return picture_element;
    });
    ASSERT_TRUE(f.drawn) << each.label;
    EXPECT_EQ(f.drawn->size, each.expected) << each.label;
  }
}

TEST(Img, TheLoadingElementOnlyAfterMoreThanTheDelayAndOnlyWithAnId) {
  const struct {
    const char* label;
    bool with_id;
    bool with_loading;
    // A running total of paints, not a flag: in the first case it is 0 at exactly the delay, 1 one
    // millisecond later, and still 1 once the image has loaded.
    int shown_after_delay;
  } cases[] = {
      {"with an id and a loading element", true, true, 1},
      {"with an id, no loading element", true, false, 0},
      {"without an id", false, true, 0},
  };
  for (const auto& each : cases) {
    ImgFixture f;
    ScriptedSource loading;
    auto paints = std::make_shared<int>(0);
    const auto draw = [&] {
      f.draw_image([&] {
        Img picture = components::img(loading.source());
        if (each.with_loading) picture = std::move(picture).with_loading([paints] { return counted(paints); });
        if (each.with_id) picture.interactivity().element_id = element::ElementId("picture");
        return picture;
      });
    };
    // The clock has not moved before this draw, so the delay measured below starts here.
    draw();
    f.advance(Img::kLoadingDelay);
    draw();
    EXPECT_EQ(*paints, 0) << each.label << ": nothing at exactly the delay";
    f.advance(1ms);
    draw();
    EXPECT_EQ(*paints, each.shown_after_delay) << each.label;
    // Loaded, the image replaces it.
    *loading.answer = ImageLoadResult(image_of({30}, 20));
    // The source shares the cell just written, so this draw sees the loaded image. An unchanged
    // count shows that the loading element was not painted again.
    draw();
    EXPECT_EQ(*paints, each.shown_after_delay) << each.label;
    EXPECT_EQ(f.drawn->size, (geometry::Size<Pixels>{px(30), px(20)})) << each.label;
  }
}

TEST(Img, TheLoadingTimerRedrawsTheView) {
  ImgFixture f;
  ScriptedSource loading;
  f.draw_image([&] {
    Img picture = components::img(loading.source());
    picture.interactivity().element_id = element::ElementId("picture");
    return picture;
  });
  // Lets the timer task run until it waits; the clock stands still meanwhile, so the timer stays
  // pending.
  f.platform->dispatcher().run_until_parked();
  EXPECT_EQ(f.platform->dispatcher().pending_timers(), 1u) << "the timer task has started";
  // Clean beforehand, so the dirty flag read after the advance can be put down to the timer.
  EXPECT_FALSE(f.in_window([](Window& window, App&) { return window.invalidator().is_dirty(); }));
  f.advance(Img::kLoadingDelay);
  EXPECT_TRUE(f.in_window([](Window& window, App&) { return window.invalidator().is_dirty(); }));
}

TEST(Img, AFailureShowsTheFallbackWithOrWithoutAnId) {
  for (const bool with_id : {true, false}) {
    ImgFixture f;
    ScriptedSource failing;
    *failing.answer = ImageLoadResult(std::unexpected(image::ImageCacheError::asset("no such image")));
    auto paints = std::make_shared<int>(0);
    // The answer is an error from the start, and a single draw without moving the clock paints the
    // fallback: it waits for no delay, unlike the loading element.
    f.draw_image([&] {
      Img picture = components::img(failing.source()).with_fallback([paints] { return counted(paints); });
      if (with_id) picture.interactivity().element_id = element::ElementId("picture");
      return picture;
    });
    EXPECT_EQ(*paints, 1) << (with_id ? "with an id" : "without an id");
  }
}

// The frame an animation shows, read from its width (frame i is 10 + i wide).
struct Animation {
  ImgFixture f;
  ScriptedSource source;
  std::vector<int> shown;  // per draw

  void draw() {
    f.draw_image([&] {
      Img picture = components::img(source.source());
      picture.interactivity().element_id = element::ElementId("animation");
      return picture;
    });
    // Turns the width back into a frame number, 12 px giving 2; -1 marks a draw that reported no
    // bounds.
    shown.push_back(f.drawn ? static_cast<int>(f.drawn->size.width.value) - 10 : -1);
  }
};

// A new frame shows one 16 ms step after the first draw at or past its due time: 100 is noticed at
// 112 and seen at 128, 200 at 208 and 224, 400 at 400 and 416. Carrying the excess keeps the due
// times at multiples of 100. Restarting the count at 112 would make the second change due at 212,
// noticed at 224 and seen only at 240.
TEST(Img, AnAnimationAdvancesOneFramePerDelayCarryingTheExcess) {
  Animation a;
  *a.source.answer = ImageLoadResult(image_of({10, 11, 12}, 10));
  std::vector<int> changes;  // the times a new frame first shows
  for (int at = 0; at <= 544; at += 16) {
    if (at > 0) a.f.advance(16ms);
    a.draw();
    if (a.shown.size() > 1 && a.shown.back() != a.shown[a.shown.size() - 2]) changes.push_back(at);
  }
  // Due at 100, 200, 300…: seen at the layout after the one that advanced.
  EXPECT_THAT(changes, ::testing::ElementsAre(128, 224, 320, 416, 528));
  // These eight draws cover 0 to 112 ms; the last is already past the first due time yet still
  // laid out with frame 0.
  EXPECT_THAT(std::vector<int>(a.shown.begin(), a.shown.begin() + 8), ::testing::Each(0));
}

TEST(Img, AnImageWithFewerFramesUnderTheSameIdPaintsAValidFrame) {
  Animation a;
  *a.source.answer = ImageLoadResult(image_of({10, 11, 12}, 10));
  for (int at = 0; at <= 256; at += 16) {
    if (at > 0) a.f.advance(16ms);
    a.draw();
  }
  // Frame 2 has been showing since 224 ms, an index that the two-frame image set next does not
  // have.
  ASSERT_EQ(a.shown.back(), 2);
  *a.source.answer = ImageLoadResult(image_of({10, 11}, 10));
  a.draw();
  a.f.advance(16ms);
  a.draw();
  // The rule is only that the frame exists in the new image; whether the animation restarts or
  // wraps is left open.
  EXPECT_THAT(a.shown.back(), ::testing::AnyOf(0, 1));
}

TEST(Img, AnImageNothingHoldsAnyMoreLeavesTheWindowsAtlasAfterTheNextDraw) {
  ImgFixture f;
  std::shared_ptr<const image::RenderImage> image = image_of({4}, 4);
  const std::size_t id = image->id();
  // Whether the window's atlas holds the image's frame, without placing it.
  const auto in_atlas = [&] {
    return f.in_window([&](Window& window, App&) {
      bool built = false;
      (void)window.sprite_atlas()->get_or_insert_with(platform::ImageRasterParams{id, 0}, [&] {
        // The builder is called on a miss only, which turns the lookup into a membership test.
        built = true;
        return platform::PlatformAtlas::BuildResult(std::nullopt);
      });
      return !built;
    });
  };
  // The lambda holds its own reference to the image. The empty box drawn next replaces it, so that
  // resetting the local pointer later lets go of the last one.
  f.draw_image([image] { return Img(image::ImageSource(image)); });
  ASSERT_TRUE(in_atlas());
  f.draw([](Window&, App&) { return sized_box(400, 300); });
  EXPECT_TRUE(in_atlas()) << "still held: it may be shown again";

  image.reset();
  f.redraw();
  EXPECT_FALSE(in_atlas());
}

// In a row too narrow for its children, a picture keeps its size: what it
// shows is its content, which a flex item does not shrink below. A box
// without content beside it gives way.
TEST(Img, ThePictureElementsKeepTheirSizeInAnOverflowingRow) {
  const auto picture = image_of({200}, 100);
  const struct {
    const char* label;
    std::function<element::AnyElement()> make;
    geometry::Size<Pixels> expected;
  } cases[] = {
      {"an image at its own size", [&] { return element::into_any_element(components::img(image::ImageSource(picture))); },
       {px(200), px(100)}},
      {"an image 60 px wide",
       [&] {
         Img element = components::img(image::ImageSource(picture));
         // The height stays auto, so the ratio gives 60 × 100 / 200 = 30 px.
         element.style().size.width = geometry::Length(px(60));
         return element::into_any_element(std::move(element));
       },
       {px(60), px(30)}},
      {"a 24 px picture",
       [] {
         components::Svg element = components::svg();
         element.style().size = {geometry::Length(px(24)), geometry::Length(px(24))};
         return element::into_any_element(std::move(element));
       },
       {px(24), px(24)}},
  };
  for (const auto& each : cases) {
    BoxFixture f;
    std::vector<Bounds<Pixels>> drawn;
    f.draw([&](Window&, App&) {
      // The row is 20 px wide, so even the 24 px picture overflows it. The 50 px box beside it is
      // the item that can shrink, and it goes down to 0.
      Div row = sized_box(20, 200);
      row.style().display = style::Display::Flex;
      // Bounds arrive in child order, the picture first and the empty box second, and are copied
      // because a span does not own them.
      return std::move(row).child(each.make()).child(sized_box(50, 10)).on_children_prepainted(
          [&](std::span<const Bounds<Pixels>> bounds, Window&, App&) { drawn.assign(bounds.begin(), bounds.end()); });
    });
    ASSERT_EQ(drawn.size(), 2u) << each.label;
    EXPECT_EQ(drawn[0].size, each.expected) << each.label;
    EXPECT_EQ(drawn[1].size.width, px(0)) << each.label << ": the empty box gives way";
  }
}

// A cache that answers every resource with one image and counts what it was asked.
struct CountingCache {
  std::shared_ptr<std::vector<image::Resource>> asked = std::make_shared<std::vector<image::Resource>>();

  image::AnyImageCache cache(BoxFixture& f) const {
    entity::AnyEntity owner = f.update([](AppManager& manager) {
      return entity::AnyEntity(
          manager.app().new_entity<element::Empty>([](Context<element::Empty>&) { return element::Empty{}; }));
    });
    return image::AnyImageCache(std::move(owner), [asked = asked](const image::Resource& resource, Window&, App&) {
      // Records into the list shared with the test, then answers at once, so a picture using this
      // cache has no loading phase.
      asked->push_back(resource);
      return std::optional<ImageLoadResult>(image_of({30}, 20));
    });
  }
};

TEST(Img, ResourcesLoadThroughItsOwnCacheElseTheBoxesCacheElseTheAssetCache) {
  const struct {
    const char* label;
    bool own_cache;
    bool box_cache;
    bool own_asked;
    bool box_asked;
  } cases[] = {
      {"no cache: the asset cache", false, false, false, false},
      {"the enclosing box's cache", false, true, false, true},
      {"its own cache before the box's", true, true, true, false},
  };
  const image::ImageSource logo = image::ImageSource::from_text("icons/logo.png");
  for (const auto& each : cases) {
    ImgFixture f;
    CountingCache own, boxes;
    const image::AnyImageCache own_cache = own.cache(f), box_cache = boxes.cache(f);
    f.draw([&](Window&, App&) {
      Img picture = components::img(logo);
      if (each.own_cache) picture = std::move(picture).image_cache(own_cache);
      Div box = zuda::testing::sized_box(400, 300);
      if (each.box_cache) {
        box = std::move(box).image_cache_provider([&](Window&, App&) { return box_cache; });
      }
      return std::move(box).child(std::move(picture));
    });
    // Checks whether a cache was asked, not how often, so repeated lookups within a draw are
    // allowed. In the first case the asset cache shows only as both lists staying empty.
    EXPECT_EQ(!own.asked->empty(), each.own_asked) << each.label;
    EXPECT_EQ(!boxes.asked->empty(), each.box_asked) << each.label;
    for (const image::Resource& resource : *own.asked) EXPECT_EQ(resource, *logo.resource()) << each.label;
    for (const image::Resource& resource : *boxes.asked) EXPECT_EQ(resource, *logo.resource()) << each.label;
    EXPECT_TRUE(f.in_window([](Window& window, App&) { return window.image_cache() == nullptr; }))
        << each.label << ": the box's cache is only in force inside it";
  }
}

}  // namespace
}  // namespace zuda::tests
