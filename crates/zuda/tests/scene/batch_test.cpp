/*
 * Checks how the sorted lists of a scene are merged into batches to draw. The iterator takes the
 * kind with the lowest order next and extends its run until another kind has to come first, or
 * until a sprite needs a different texture. Most cases fill the lists by hand and compare the
 * batches as text; the last goes through a real scene, to show that a batch is a view of the
 * scene's own list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "xstd/overloaded.h"
#include "zuda/scene/scene.h"

namespace zuda::scene {
namespace {

// The seven lists of a finished scene, filled by hand.
struct Lists {
  // The cases name these fields in designated initializers, which have to follow the order of
  // declaration. Kinds left out stay empty.
  std::vector<Shadow> shadows{};
  std::vector<Quad> quads{};
  std::vector<Path> paths{};
  std::vector<Underline> underlines{};
  std::vector<MonochromeSprite> monochrome{};
  std::vector<PolychromeSprite> polychrome{};
  std::vector<PaintSurface> surfaces{};
};

// Sets nothing but the order, the one field the merge compares for kinds without a texture.
template <typename Record>
Record with_order(std::uint32_t order) {
  Record record;
  record.order = order;
  return record;
}

template <typename Sprite>
Sprite sprite(std::uint32_t order, std::uint32_t texture) {
  Sprite sprite;
  sprite.order = order;
  // The texture kind follows from the sprite type, so a case gives only the index.
  sprite.tile.texture_id = {texture, std::is_same_v<Sprite, MonochromeSprite> ? AtlasTextureKind::Monochrome
                                                                               : AtlasTextureKind::Polychrome};
  return sprite;
}

template <typename Record>
std::vector<std::uint32_t> orders(std::span<const Record> records) {
  std::vector<std::uint32_t> orders;
  for (const Record& record : records) orders.push_back(record.order);
  return orders;
}

// Each batch as its kind and the orders of its records, e.g. "quads [1, 2]".
std::vector<std::string> batches(const Lists& lists) {
  // The batches are spans into `lists`, so the lists have to outlive the iterator; each run is
  // turned into text before the next one is taken.
  BatchIterator iterator(PrimitiveLists(lists.shadows, lists.quads, lists.paths, lists.underlines, lists.monochrome,
                                        lists.polychrome, lists.surfaces));
  std::vector<std::string> described;
  while (const auto batch = iterator.next()) {
    // `std::visit` needs a handler for each kind of batch, so a new kind does not compile until it
    // is described here.
    described.push_back(std::visit(
        xstd::Overloaded{
            [](std::span<const Shadow> run) { return fmt::format("shadows {}", orders(run)); },
            [](std::span<const Quad> run) { return fmt::format("quads {}", orders(run)); },
            [](std::span<const Path> run) { return fmt::format("paths {}", orders(run)); },
            [](std::span<const Underline> run) { return fmt::format("underlines {}", orders(run)); },
            [](const MonochromeSpriteBatch& run) {
              return fmt::format("monochrome in {} {}", run.texture_id.index, orders(run.sprites));
            },
            [](const PolychromeSpriteBatch& run) {
              return fmt::format("polychrome in {} {}", run.texture_id.index, orders(run.sprites));
            },
            [](std::span<const PaintSurface> run) { return fmt::format("surfaces {}", orders(run)); },
        },
        *batch));
  }
  return described;
}

// The lists in each case are already in ascending order, as in a finished scene. With quads at 1,
// 2, 5 and underlines at 3, 3, the quad run stops after 2 because 3 comes before 5, and the last
// quad becomes a batch of its own. At equal orders the kind decides, with shadows first, then
// quads, paths, underlines, monochrome and polychrome sprites. A change of texture splits a run
// even when the orders are equal.
TEST(BatchIterator, RunsComeOutInDrawOrder) {
  const struct {
    const char* name;
    Lists lists;
    std::vector<std::string> batches;
  } cases[] = {
      {"empty", {}, {}},
      {"one kind", {.quads = {with_order<Quad>(1), with_order<Quad>(2), with_order<Quad>(3)}}, {"quads [1, 2, 3]"}},
      {"another kind in between",
       {.shadows = {with_order<Shadow>(2)}, .quads = {with_order<Quad>(1), with_order<Quad>(3)}},
       {"quads [1]", "shadows [2]", "quads [3]"}},
      {"equal orders go by kind",
       {.shadows = {with_order<Shadow>(4)}, .quads = {with_order<Quad>(4)}},
       {"shadows [4]", "quads [4]"}},
      {"a run continues until another kind comes first",
       {.quads = {with_order<Quad>(1), with_order<Quad>(2), with_order<Quad>(5)},
        .underlines = {with_order<Underline>(3), with_order<Underline>(3)}},
       {"quads [1, 2]", "underlines [3, 3]", "quads [5]"}},
      {"a sprite run ends where the texture changes",
       {.monochrome = {sprite<MonochromeSprite>(1, 0), sprite<MonochromeSprite>(1, 0), sprite<MonochromeSprite>(1, 1)}},
       {"monochrome in 0 [1, 1]", "monochrome in 1 [1]"}},
      {"monochrome before polychrome",
       {.monochrome = {sprite<MonochromeSprite>(2, 0)}, .polychrome = {sprite<PolychromeSprite>(2, 0)}},
       {"monochrome in 0 [2]", "polychrome in 0 [2]"}},
      {"every kind at one order",
       {.shadows = {with_order<Shadow>(1)},
        .quads = {with_order<Quad>(1)},
        .paths = {with_order<Path>(1)},
        .underlines = {with_order<Underline>(1)},
        .monochrome = {sprite<MonochromeSprite>(1, 0)},
        .polychrome = {sprite<PolychromeSprite>(1, 0)}},
       {"shadows [1]", "quads [1]", "paths [1]", "underlines [1]", "monochrome in 0 [1]", "polychrome in 0 [1]"}},
  };
  for (const auto& c : cases) EXPECT_EQ(batches(c.lists), c.batches) << c.name;
}

TEST(BatchIterator, SlicesTheScenesOwnLists) {
  Scene scene;
  Quad quad;
  quad.bounds = {{geometry::ScaledPixels(0), geometry::ScaledPixels(0)}, {geometry::ScaledPixels(5), geometry::ScaledPixels(5)}};
  // The mask covers the whole quad, so clipping takes nothing away from it.
  quad.content_mask.bounds = quad.bounds;
  scene.insert_primitive(quad);
  scene.insert_primitive(quad);
  // The lists have to be finished before they are cut into batches.
  scene.finish();

  auto iterator = scene.batches();
  const auto batch = iterator.next();
  ASSERT_TRUE(batch.has_value());
  const auto& quads = std::get<std::span<const Quad>>(*batch);
  // Equal data pointers show that the run is a slice of the scene's list and not a copy. Both
  // quads are in it because no other kind comes between them.
  EXPECT_EQ(quads.data(), scene.quads().data());
  EXPECT_EQ(quads.size(), 2u);
  EXPECT_FALSE(iterator.next().has_value());
}

}  // namespace
}  // namespace zuda::scene
