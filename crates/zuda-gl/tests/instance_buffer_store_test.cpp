/*
 * Checks how instance buffers are lent, taken back, grown and freed, and how planning a frame
 * drives that, with no GPU involved. A factory that only hands out numbers keeps the live ones in
 * a vector owned by the test, so a test can see what the store has freed. The store tests call
 * borrow, give_back and grow by hand; the plan_frame tests let a scene that is too big force the
 * growth, and read its course from the captured log.
 */
#include "zuda_gl/instance_buffer_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zuda_gl/frame_plan.h"
#include "xlog/testing/log_capture.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_gl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Numbers its buffers and keeps the numbers of the live ones.
class CountingFactory final : public BufferFactory {
 public:
  // Holds a reference, so the vector must outlive the store that owns this factory; the tests
  // declare it first for that reason.
  explicit CountingFactory(std::vector<std::uint32_t>& live) : live_(live) {}
  InstanceBuffer create(std::size_t size) override {
    // Numbers start at 1 in each factory, so two factories sharing one vector can both add a 1.
    live_.push_back(++next_);
    return {.buffer = next_, .texture = next_, .size = size};
  }
  void release(const InstanceBuffer& buffer) override { std::erase(live_, buffer.buffer); }

 private:
  std::vector<std::uint32_t>& live_;
  std::uint32_t next_ = 0;
};

TEST(InstanceBufferStore, LendsTheLastReturnedBufferAndFreesThoseOfAnOlderSize) {
  std::vector<std::uint32_t> live;
  InstanceBufferStore store(std::make_unique<CountingFactory>(live));
  EXPECT_EQ(store.buffer_size(), 2 * kMiB);

  const InstanceBuffer first = store.borrow();
  const InstanceBuffer second = store.borrow();
  EXPECT_EQ(first.size, 2 * kMiB);
  store.give_back(first);
  store.give_back(second);
  // This buffer is never given back, so `second` stays out, and live, to the end of the test.
  EXPECT_EQ(store.borrow().buffer, second.buffer);

  // A frame of another renderer grows the store while `first` is still out…
  const InstanceBuffer borrowed = store.borrow();
  ASSERT_EQ(borrowed.buffer, first.buffer);
  // Both earlier buffers are out, so this one is newly made, as number 3; grow() then frees it and
  // doubles the size from 2 to 4 MiB.
  const InstanceBuffer too_small = store.borrow();
  EXPECT_EQ(store.grow(too_small), 4 * kMiB);
  // … which frees the buffer that did not fit; the 2 MiB buffer that comes
  // back later is freed too, and new frames get 4 MiB buffers.
  store.give_back(borrowed);
  EXPECT_THAT(live, ElementsAre(second.buffer));
  const InstanceBuffer larger = store.borrow();
  EXPECT_EQ(larger.size, 4 * kMiB);
}

TEST(InstanceBufferStore, GrowsNoFurtherThan256MiB) {
  std::vector<std::uint32_t> live;
  // Starting at half the limit, one doubling from 128 MiB reaches it and the next has to fail.
  InstanceBufferStore store(std::make_unique<CountingFactory>(live), InstanceBufferStore::kSizeLimit / 2);
  EXPECT_EQ(store.grow(store.borrow()), InstanceBufferStore::kSizeLimit);
  const auto at_limit = store.grow(store.borrow());
  ASSERT_FALSE(at_limit);
  EXPECT_EQ(at_limit.error().message(), "instance buffer size grew too large: 268435456");
  EXPECT_EQ(store.buffer_size(), InstanceBufferStore::kSizeLimit);
  // The buffer handed to the failing grow() is freed as well, although the size stays as it was.
  EXPECT_THAT(live, IsEmpty());
}

// About 3 MiB of quads.
zuda::scene::Scene three_mebibytes_of_quads() {
  zuda::scene::Scene scene;
  for (int index = 0; index < 14000; ++index) {
    // Column and row come from integer arithmetic before the cast: index 250 lands at (50, 2).
    scene.insert_primitive(testing::solid_quad(testing::rect(float(index % 100), float(index / 100), 1, 1),
                                               testing::rgba(1, 0, 0)));
  }
  scene.finish();
  return scene;
}

TEST(PlanFrame, GrowsTheStoreUntilTheSceneFits) {
  const zuda::scene::Scene scene = three_mebibytes_of_quads();
  std::vector<std::uint32_t> live;
  InstanceBufferStore store(std::make_unique<CountingFactory>(live));
  FramePlanner planner;
  xlog::testing::LogCapture capture;

  // The attempt at 2 MiB fails and is logged as an error, and the one at 4 MiB fits: hence one
  // error and one growth message below.
  const auto buffer = plan_frame(scene, store, planner, true, xlog::Level::Info);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->size, 4 * kMiB);
  EXPECT_EQ(store.buffer_size(), 4 * kMiB);
  EXPECT_THAT(capture.messages(xlog::Level::Error),
              ElementsAre("failed to render: scene too large: 0 paths, 0 shadows, 14000 quads, 0 underlines, 0 mono, "
                          "0 poly, 0 surfaces. retrying with larger instance buffer size"));
  EXPECT_THAT(capture.messages(xlog::Level::Info), ElementsAre("increased instance buffer size to 4194304"));
  // Exactly one scene's worth of quads: the failed attempt leaves nothing behind in the planner.
  EXPECT_EQ(planner.instance_bytes().size(), 14000 * sizeof(zuda::scene::Quad));

  // A screenshot reports growth as a warning.
  InstanceBufferStore fresh(std::make_unique<CountingFactory>(live));
  capture.clear();
  ASSERT_TRUE(plan_frame(scene, fresh, planner, true, xlog::Level::Warn));
  EXPECT_THAT(capture.messages(xlog::Level::Warn), ElementsAre("increased instance buffer size to 4194304"));
}

TEST(PlanFrame, GivesUpAtTheLimit) {
  // One path of 1.6 million vertices: 275 MB of rasterising vertices.
  zuda::scene::Path path;
  path.bounds = testing::rect(0, 0, 10, 10);
  path.content_mask = testing::kNoClip;
  path.vertices.resize(1'600'000);
  zuda::scene::Scene scene;
  scene.insert_primitive(std::move(path));
  scene.finish();

  std::vector<std::uint32_t> live;
  InstanceBufferStore store(std::make_unique<CountingFactory>(live));
  FramePlanner planner;
  xlog::testing::LogCapture capture;
  const auto buffer = plan_frame(scene, store, planner, true, xlog::Level::Info);
  ASSERT_FALSE(buffer);
  EXPECT_EQ(buffer.error().message(), "instance buffer size grew too large: 268435456");
  const auto errors = capture.messages(xlog::Level::Error);
  // A failed attempt at each size from 2 MiB to 256 MiB, then the limit.
  ASSERT_EQ(errors.size(), 8u + 1u);
  EXPECT_EQ(errors.back(), "instance buffer size grew too large: 268435456");
  EXPECT_EQ(capture.messages(xlog::Level::Info).back(), "increased instance buffer size to 268435456");
  EXPECT_THAT(live, IsEmpty());
}

}  // namespace
}  // namespace zuda_gl
