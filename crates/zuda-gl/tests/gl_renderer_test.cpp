/*
 * Drives offscreen renderers through their public calls and compares what they produce pixel by
 * pixel, often as one letter per pixel. A test hands a finished scene to draw, which changes the
 * target that `shown` reads back, or to screenshot, which writes PNG bytes and leaves that target
 * alone. Tests of instance memory pass in a store of their own, which renderers can share, so
 * growth caused by one is seen by the next. Failures inside draw are observed through captured log
 * messages and through the target, which keeps its last frame when a new one is dropped.
 */
#include "zuda_gl/gl_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <EGL/eglext.h>

#include "gl.h"
#include "gl_support.h"
#include "xlog/testing/log_capture.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::rect;
using testing::rgba;
using testing::solid_quad;

// Joins the chunks the renderer writes, however many there are, into one PNG. A failed screenshot
// is recorded but doesn't stop the test, which then gets whatever bytes were written.
std::vector<std::uint8_t> screenshot_bytes(GlRenderer& renderer, const Scene& scene) {
  std::vector<std::uint8_t> bytes;
  const auto taken = renderer.screenshot(scene, [&](std::span<const std::uint8_t> chunk) -> xstd::Result<void> {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return {};
  });
  EXPECT_TRUE(taken) << taken.error().report();
  return bytes;
}

TEST(GlRenderer, ScreenshotsAClearedTargetAsAnRgbaPng) {
  const struct {
    bool opaque;
    Pixel cleared;
  } cases[] = {{false, {0, 0, 0, 0}}, {true, {0, 0, 0, 255}}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.opaque ? "opaque" : "not opaque");
    // Unequal sides, so that a mix-up of width and height would show in the decoded size.
    auto renderer = offscreen_renderer(3, 2, each.opaque);
    const auto png = screenshot_bytes(*renderer, finished({}));
    // Bit depth 8 and colour type 6 (RGBA) in the header chunk.
    ASSERT_GT(png.size(), 26u);
    // A PNG starts with an 8-byte signature, then the header chunk's length and type (4 bytes
    // each) and width and height (4 each): 8 + 8 + 8 = 24, where the bit depth sits, followed by
    // the colour type.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    const auto image = decode_png(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size, device_size(3, 2));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(image->pixel(x, y), each.cleared);
    }
  }
}

TEST(GlRenderer, PlacesOrdersClipsAndBlendsQuads) {
  // Ends at x = 4, inside the quad that spans x 2 to 5, so the mask takes away just that quad's
  // last column.
  const ContentMask left_half{rect(0, 0, 4, 6)};
  const struct {
    const char* name;
    std::vector<Primitive> primitives;
    std::vector<std::string> expected;
  } cases[] = {
      {"a quad covers exactly its pixels",
       {solid_quad(rect(2, 1, 3, 2), kRed)},
       {"........", "..RRR...", "..RRR...", "........", "........", "........"}},
      {"a quad of a higher order wins",
       {solid_quad(rect(2, 1, 3, 2), kRed), solid_quad(rect(3, 2, 3, 2), kBlue)},
       {"........", "..RRR...", "..RBBB..", "...BBB..", "........", "........"}},
      {"a content mask clips at its edge",
       {solid_quad(rect(2, 1, 3, 2), kRed, left_half)},
       {"........", "..RR....", "..RR....", "........", "........", "........"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // A new renderer for each case, so nothing of the previous case's picture can remain.
    auto renderer = offscreen_renderer(8, 6);
    renderer->draw(finished(each.primitives));
    EXPECT_THAT(letters(shown(*renderer)), ::testing::ElementsAreArray(each.expected));
  }
}

TEST(GlRenderer, BlendsTranslucentColourOverWhatIsBelow) {
  auto renderer = offscreen_renderer(4, 4);
  renderer->draw(finished({
      solid_quad(rect(0, 0, 4, 4), rgba(1, 1, 1)),
      solid_quad(rect(1, 1, 2, 2), rgba(0, 0, 0, 0.5f)),
  }));
  const RgbaImage image = shown(*renderer);
  EXPECT_EQ(image.pixel(0, 0), (Pixel{255, 255, 255, 255}));
  const Pixel blended = image.pixel(1, 1);
  // Half of white under half-transparent black is 127.5, which may round either way. Alpha stays
  // full: 0.5 + 1 × (1 - 0.5) = 1.
  for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(blended[channel], 128, 1);
  EXPECT_EQ(blended[3], 255);
}

TEST(GlRenderer, GrowsTheSharedStoreForALargeSceneAndDrawsIt) {
  auto store = create_instance_buffer_store(testing::test_device());
  auto renderer = offscreen_renderer(100, 140, false, store);
  Scene scene;
  for (int index = 0; index < 14000; ++index) {
    // One quad per pixel, row by row: 100 × 140 = 14000 fills the target, and the last index,
    // 13999, lands on (99, 139), the pixel checked below.
    scene.insert_primitive(solid_quad(rect(float(index % 100), float(index / 100), 1, 1), kRed));
  }
  scene.finish();
  // Started after the setup, so the lists below hold the messages of drawing alone.
  xlog::testing::LogCapture capture;

  // A single call fails, grows the store and tries again, which is why it both logs an error and
  // shows the scene. One growth is enough only while a quad needs no more than 4194304 / 14000,
  // about 299 bytes; beyond that the expected messages change.
  renderer->draw(scene);
  EXPECT_THAT(capture.messages(xlog::Level::Error),
              ElementsAre(::testing::StartsWith("failed to render: scene too large: 0 paths, 0 shadows, 14000 quads")));
  EXPECT_THAT(capture.messages(xlog::Level::Info), ElementsAre("increased instance buffer size to 4194304"));
  EXPECT_EQ(shown(*renderer).pixel(99, 139), (Pixel{255, 0, 0, 255}));

  // Another renderer's frames start at the new size: the scene fits at once.
  capture.clear();
  // Made with the same store, not a new one; an empty log shows that its first attempt succeeded.
  auto other = offscreen_renderer(100, 140, false, store);
  other->draw(scene);
  EXPECT_THAT(capture.messages(), IsEmpty());
  EXPECT_EQ(store->buffer_size(), std::size_t{4} << 20);
}

TEST(GlRenderer, DropsAFrameThatDoesNotFitAtTheLimit) {
  // A store grown to its limit already (each size on the way is tested
  // without a GPU: PlanFrame.GivesUpAtTheLimit).
  auto renderer = offscreen_renderer(
      4, 4, false, create_instance_buffer_store(testing::test_device(), InstanceBufferStore::kSizeLimit));
  // Puts a known picture on the target, to tell a dropped frame from one that cleared or overdrew
  // it.
  renderer->draw(finished({solid_quad(rect(0, 0, 4, 4), kRed)}));

  // One path of 1.6 million vertices: 275 MB of rasterising vertices.
  Path path;
  path.bounds = rect(0, 0, 4, 4);
  path.content_mask = testing::kNoClip;
  // The vertices keep their default values, since their number alone makes the frame too large for
  // the 268435456 bytes of the limit.
  path.vertices.resize(1'600'000);
  xlog::testing::LogCapture capture;
  renderer->draw(finished({std::move(path)}));
  // Compares the last error, so that messages from the failed attempt before it don't matter.
  EXPECT_EQ(capture.messages(xlog::Level::Error).back(), "instance buffer size grew too large: 268435456");
  // Nothing presented: the target still shows the last frame.
  EXPECT_EQ(shown(*renderer).pixel(0, 0), (Pixel{255, 0, 0, 255}));
}

// A right triangle with its legs along the top and left of its square bounds. A pixel whose column
// and row, counted from the corner, add up to size - 1 is cut in half by the long side; those with
// a smaller sum are wholly inside.
Path triangle(float x, float y, float size, color::Hsla color) {
  Path path;
  path.bounds = rect(x, y, size, size);
  path.content_mask = testing::kNoClip;
  path.color = Fill::from(color);
  const auto point = [](float px, float py) {
    return PathVertex{{geometry::ScaledPixels(px), geometry::ScaledPixels(py)}, {0.0f, 1.0f}};
  };
  path.vertices = {point(x, y), point(x + size, y), point(x, y + size)};
  return path;
}

// The white quad must lie under the path and the blue one over it, so the renderer can't draw all
// quads first or all paths first.
TEST(GlRenderer, DrawsPathsBetweenWhatComesBeforeAndAfterThem) {
  auto renderer = offscreen_renderer(8, 6);
  renderer->draw(finished({
      solid_quad(rect(0, 0, 8, 6), rgba(1, 1, 1)),
      triangle(0, 0, 6, rgba(0, 1, 0)),
      solid_quad(rect(0, 0, 1, 1), kBlue),
  }));
  // The diagonal cuts its pixels in half: their samples blend green and white.
  EXPECT_THAT(letters(shown(*renderer)),
              ElementsAre("BGGGG?WW", "GGGG?WWW", "GGG?WWWW", "GG?WWWWW", "G?WWWWWW", "?WWWWWWW"));
  const Pixel edge = shown(*renderer).pixel(5, 0);
  // Red is 255 in white and 0 in green, so half coverage gives about 128; the tolerance of 64
  // admits coverage from about a quarter to three quarters. Green is full in both colours and must
  // be exact.
  EXPECT_NEAR(edge[0], 128, 64);
  EXPECT_EQ(edge[1], 255);
  EXPECT_EQ(edge[3], 255);
}

TEST(GlRenderer, ADrawableOfNoSizeDrawsNothingAndLeavesTheStoreAlone) {
  auto store = create_instance_buffer_store(testing::test_device());
  auto renderer = offscreen_renderer(0, 0, false, store);
  xlog::testing::LogCapture capture;
  // The triangle is included so that drawing paths meets the empty size too, not just drawing
  // quads.
  renderer->draw(finished({solid_quad(rect(0, 0, 4, 4), kRed), triangle(0, 0, 4, kRed)}));
  EXPECT_THAT(capture.messages(), IsEmpty());
  EXPECT_EQ(store->buffer_size(), InstanceBufferStore::kInitialSize);
  // There is no picture to read back at this size, so reading reports failure.
  EXPECT_FALSE(renderer->read_target());

  // A renderer that began with no size must become usable once it is given one.
  renderer->update_drawable_size(device_size(2, 2));
  renderer->draw(finished({solid_quad(rect(0, 0, 1, 2), kRed)}));
  EXPECT_THAT(letters(shown(*renderer)), ElementsAre("R.", "R."));
}

TEST(GlRenderer, TheSameSizeAgainKeepsWhatTheTargetShows) {
  auto renderer = offscreen_renderer(2, 2);
  renderer->draw(finished({solid_quad(rect(0, 0, 1, 2), kRed)}));
  // Replacing the target here would lose the red column, as nothing is drawn before the next
  // check.
  renderer->update_drawable_size(device_size(2, 2));
  EXPECT_THAT(letters(shown(*renderer)), ElementsAre("R.", "R."));
  // An unchanged scene is not drawn again, and a changed one only where it changed.
  renderer->draw(finished({solid_quad(rect(0, 0, 1, 2), kRed)}));
  EXPECT_THAT(letters(shown(*renderer)), ElementsAre("R.", "R."));
  // Adds one quad at the bottom right; the red column must survive although it is outside the
  // changed part.
  renderer->draw(finished({solid_quad(rect(0, 0, 1, 2), kRed), solid_quad(rect(1, 1, 1, 1), kBlue)}));
  EXPECT_THAT(letters(shown(*renderer)), ElementsAre("R.", "RB"));
}

TEST(GlRenderer, AScreenshotLeavesWhatTheTargetShows) {
  auto renderer = offscreen_renderer(2, 2);
  renderer->draw(finished({solid_quad(rect(0, 0, 2, 2), kRed)}));
  // The scene differs from the one on the target and leaves its right column empty: that column
  // must come out clear in the PNG, not red from the target, and the target must not turn blue.
  const auto png = screenshot_bytes(*renderer, finished({solid_quad(rect(0, 0, 1, 2), kBlue)}));
  EXPECT_THAT(letters(decode_png(png).value()), ElementsAre("B.", "B."));
  EXPECT_THAT(letters(shown(*renderer)), ElementsAre("RR", "RR"));
}

TEST(GlRenderer, AScreenshotReportsAFailingWriterAndAnEmptyDrawable) {
  auto renderer = offscreen_renderer(2, 2);
  // The writer's own error has to reach the caller with its message unchanged.
  const auto failed = renderer->screenshot(
      finished({}), [](std::span<const std::uint8_t>) -> xstd::Result<void> { return xstd::fail("disk full"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "disk full");

  // One side of zero is enough to make the drawable empty; the other stays at 2.
  renderer->update_drawable_size(device_size(0, 2));
  const auto empty = renderer->screenshot(finished({}), [](std::span<const std::uint8_t>) -> xstd::Result<void> {
    // The size must be refused before any output, so a caller isn't left with a partial file.
    ADD_FAILURE() << "nothing should be written";
    return {};
  });
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(),
            "no drawable to render into, drawable size: Size { 0 px (device) × 2 px (device) }");
}

}  // namespace
}  // namespace zuda_gl
