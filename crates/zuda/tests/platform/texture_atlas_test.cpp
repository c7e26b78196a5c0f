/*
 * Exercises an atlas that packs bitmaps into shared textures, with a CPU backend whose textures
 * can be counted and read back. A lookup by key runs the builder only on a miss, then finds room
 * in a texture of the key's kind or makes a new one, and uploads the bytes there. Removing keys
 * frees a texture once none of its keys is left, and its slot is then used again. The fixture
 * shares one backend with its atlas, so most tests compare the tiles returned with the builds
 * counted and the textures still live.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zuda/platform/texture_atlas.h"
#include "zuda/testing/cpu_atlas_backend.h"

namespace zuda::platform {
namespace {

using geometry::DevicePixels;
using scene::AtlasTextureKind;
using scene::AtlasTile;
using testing::CpuAtlasBackend;

AtlasEntryKey image(std::size_t id) { return ImageRasterParams{id, 0}; }
AtlasEntryKey svg(std::string_view path, int side) {
  return SvgRasterParams{xstd::SharedString(path), {DevicePixels(side), DevicePixels(side)}};
}

// The emoji flag changes both the key and its texture kind, so `glyph(1)` and `glyph(1, true)` are
// two entries in different textures.
AtlasEntryKey glyph(std::uint32_t glyph_id, bool emoji = false) {
  gplyph::RenderGlyphParams params;
  params.glyph_id = gplyph::GlyphId{glyph_id};
  params.font_size = geometry::Pixels(14);
  params.is_emoji = emoji;
  return params;
}

// A bitmap of `width` × `height` for `kind`, every byte `fill`.
AtlasBitmap bitmap(int width, int height, AtlasTextureKind kind = AtlasTextureKind::Monochrome,
                   std::uint8_t fill = 0xff) {
  return {{DevicePixels(width), DevicePixels(height)},
          std::vector<std::uint8_t>(static_cast<std::size_t>(width * height) * bytes_per_pixel(kind), fill)};
}

// Each test gets a fresh atlas, backend and build count. The members are declared in the order
// they depend on each other: the backend has to exist before the atlas takes it, and the atlas is
// destroyed first.
class TextureAtlasTest : public ::testing::Test {
 protected:
  // Asks for `key`, building `built` on a miss; counts the builds.
  xstd::Result<std::optional<AtlasTile>> get(const AtlasEntryKey& key, std::optional<AtlasBitmap> built) {
    // Counting inside the callback means that a hit leaves `builds` alone, while a build that
    // yields nothing or fails still counts.
    return atlas.get_or_insert_with(key, [&]() -> PlatformAtlas::BuildResult {
      ++builds;
      return built;
    });
  }

  // For keys that must get a tile. The bitmap takes its kind from the key, so its length fits the
  // bytes per pixel of the texture it goes to: 8 × 8 is 64 bytes for a monochrome key.
  AtlasTile tile(const AtlasEntryKey& key, int width = 8, int height = 8) {
    auto result = get(key, bitmap(width, height, texture_kind(key)));
    EXPECT_TRUE(result.has_value() && result->has_value()) << (result ? "nothing" : result.error().message());
    return result.value().value();
  }

  std::shared_ptr<CpuAtlasBackend> backend = std::make_shared<CpuAtlasBackend>();
  TextureAtlas atlas{backend};
  int builds = 0;
};

TEST_F(TextureAtlasTest, BuildsEachKeyOnce) {
  const AtlasTile first = tile(glyph(1));
  const AtlasTile second = tile(glyph(1));
  EXPECT_EQ(first, second);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(first.padding, 0u);
  EXPECT_EQ(first.bounds.size, (geometry::Size<DevicePixels>{DevicePixels(8), DevicePixels(8)}));

  const AtlasTile other = tile(glyph(2));
  EXPECT_EQ(builds, 2);
  EXPECT_NE(other.tile_id, first.tile_id);
  // Two 8 × 8 tiles fit easily in one texture, so only the tile id tells them apart.
  EXPECT_EQ(other.texture_id, first.texture_id);
}

// An empty result is a success without a tile, unlike a failed build. Neither is remembered, so
// the same key builds every time: two empty builds, one failure and one real bitmap make four.
TEST_F(TextureAtlasTest, ABuildWithoutABitmapLeavesNoEntry) {
  EXPECT_EQ(get(image(1), std::nullopt).value(), std::nullopt);
  EXPECT_EQ(get(image(1), std::nullopt).value(), std::nullopt);
  EXPECT_EQ(builds, 2);

  const auto failed = atlas.get_or_insert_with(image(1), [&]() -> PlatformAtlas::BuildResult {
    ++builds;
    return xstd::fail("decoding failed");
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "decoding failed");

  tile(image(1));
  EXPECT_EQ(builds, 4);
  EXPECT_EQ(backend->live_textures(), 1u);
}

TEST_F(TextureAtlasTest, KeysGoToTexturesOfTheirKind) {
  const struct {
    const char* name;
    AtlasEntryKey key;
    AtlasTextureKind kind;
  } cases[] = {
      {"a glyph", glyph(1), AtlasTextureKind::Monochrome},
      {"an emoji", glyph(1, true), AtlasTextureKind::Polychrome},
      {"an SVG", svg("icons/x.svg", 16), AtlasTextureKind::Monochrome},
      {"an image", image(1), AtlasTextureKind::Polychrome},
  };
  for (const auto& c : cases) {
    const AtlasTile placed = tile(c.key);
    EXPECT_EQ(placed.texture_id.kind, c.kind) << c.name;
    EXPECT_EQ(backend->texture(atlas.texture(placed.texture_id).backend)->kind(), c.kind) << c.name;
  }
  // Four keys share two textures: the glyph and the SVG are in the monochrome one, the emoji and
  // the image in the polychrome one.
  EXPECT_EQ(backend->live_textures(), 2u);
}

// Each side is the larger of 1024 and the bitmap's own side, taken separately, so 2000 × 10 gets a
// texture of 2000 × 1024.
TEST_F(TextureAtlasTest, ANewTextureIsAtLeast1024OnEachSide) {
  const struct {
    const char* name;
    int width, height;
    int texture_width, texture_height;
  } cases[] = {
      {"small", 10, 10, 1024, 1024},
      {"wide", 2000, 10, 2000, 1024},
      {"tall", 10, 3000, 1024, 3000},
  };
  for (const auto& c : cases) {
    // A new atlas for each case makes `glyph(1)` a miss again and leaves no earlier texture with
    // room for the bitmap.
    auto backend = std::make_shared<CpuAtlasBackend>();
    TextureAtlas atlas(backend);
    const auto placed = atlas.get_or_insert_with(glyph(1), [&]() -> PlatformAtlas::BuildResult {
      return bitmap(c.width, c.height, AtlasTextureKind::Monochrome, 0);
    });
    ASSERT_TRUE(placed.has_value() && placed->has_value()) << c.name;
    EXPECT_EQ(atlas.texture((*placed)->texture_id).size,
              (geometry::Size<DevicePixels>{DevicePixels(c.texture_width), DevicePixels(c.texture_height)}))
        << c.name;
  }
}

TEST_F(TextureAtlasTest, ABitmapLargerThanAnyTextureFailsAndItsTextureStays) {
  // The bitmap has no bytes at all, yet the error is about space: the allocation fails before the
  // length of the data matters.
  const auto too_large = get(svg("huge.svg", 20000), AtlasBitmap{{DevicePixels(20000), DevicePixels(20000)}, {}});
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().message(), "failed to allocate");
  ASSERT_EQ(backend->live_textures(), 1u);

  // The next small bitmap of that kind lands in the texture made for it.
  const AtlasTile small = tile(glyph(1));
  EXPECT_EQ(small.texture_id.index, 0u);
  // The texture was made for a side of 20000 and held to the backend's default limit of 16384,
  // which is why the bitmap did not fit.
  EXPECT_EQ(atlas.texture(small.texture_id).size,
            (geometry::Size<DevicePixels>{DevicePixels(16384), DevicePixels(16384)}));
  EXPECT_EQ(backend->live_textures(), 1u);
}

TEST_F(TextureAtlasTest, TexturesStayWithinTheBackendsLimit) {
  // This backend, the atlas and `get` hide the fixture's own, so that the limit can be 2048.
  auto backend = std::make_shared<CpuAtlasBackend>(2048);
  TextureAtlas atlas(backend);
  const auto get = [&](std::uint32_t glyph_id, int width, int height) {
    return atlas.get_or_insert_with(glyph(glyph_id), [&]() -> PlatformAtlas::BuildResult {
      return bitmap(width, height, AtlasTextureKind::Monochrome, 0);
    });
  };
  const auto wide = get(1, 2000, 10);
  ASSERT_TRUE(wide.has_value() && wide->has_value());
  EXPECT_EQ(atlas.texture((*wide)->texture_id).size,
            (geometry::Size<DevicePixels>{DevicePixels(2000), DevicePixels(1024)}));

  // The first texture is 2000 wide and cannot take 3000, so a second one is made. Its width stops
  // at 2048 and its height is still raised from 10 to 1024; the bitmap does not fit there either,
  // but the texture stays in slot 1.
  const auto too_wide = get(2, 3000, 10);
  ASSERT_FALSE(too_wide.has_value());
  EXPECT_EQ(too_wide.error().message(), "failed to allocate");
  EXPECT_EQ(atlas.texture({1, AtlasTextureKind::Monochrome}).size,
            (geometry::Size<DevicePixels>{DevicePixels(2048), DevicePixels(1024)}));
}

TEST_F(TextureAtlasTest, ABitmapOfTheWrongLengthIsAnError) {
  // A 4 × 4 monochrome bitmap needs 4 · 4 · 1 = 16 bytes, one more than it is given.
  const auto result = get(glyph(1), AtlasBitmap{{DevicePixels(4), DevicePixels(4)}, std::vector<std::uint8_t>(15)});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "a 4 × 4 bitmap of 1 bytes per pixel cannot have 15 bytes");
  // The rejected bitmap left no entry behind, so the same key is built a second time and now gets
  // its tile.
  tile(glyph(1));
  EXPECT_EQ(builds, 2);
}

TEST_F(TextureAtlasTest, UploadsLandAtTheTilesBounds) {
  // Two bitmaps whose rows differ, so a misplaced row shows.
  const auto rows = [](int width, int height, std::size_t bytes_per_pixel, std::uint8_t first) {
    // Row `y` holds the value `first + y` throughout: `rows(5, 3, 1, 10)` is five bytes of 10,
    // five of 11 and five of 12. The second glyph starts at 20, so its values never match those of
    // the first.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
      bytes.insert(bytes.end(), static_cast<std::size_t>(width) * bytes_per_pixel, static_cast<std::uint8_t>(first + y));
    return bytes;
  };
  const auto glyph_tile = atlas.get_or_insert_with(glyph(1), [&]() -> PlatformAtlas::BuildResult {
    return AtlasBitmap{{DevicePixels(5), DevicePixels(3)}, rows(5, 3, 1, 10)};
  });
  const auto glyph_tile_2 = atlas.get_or_insert_with(glyph(2), [&]() -> PlatformAtlas::BuildResult {
    return AtlasBitmap{{DevicePixels(4), DevicePixels(4)}, rows(4, 4, 1, 20)};
  });
  // Declared outside the builder because the bitmap only points at these bytes; they have to live
  // until the upload inside `get_or_insert_with` is done.
  const std::vector<std::uint8_t> borrowed{1, 2, 3, 4, 5, 6, 7, 8};  // two BGRA pixels
  const auto image_tile = atlas.get_or_insert_with(image(1), [&]() -> PlatformAtlas::BuildResult {
    return AtlasBitmap{{DevicePixels(2), DevicePixels(1)}, std::span<const std::uint8_t>(borrowed)};
  });
  ASSERT_TRUE(glyph_tile && glyph_tile_2 && image_tile);

  // Takes `x` and `y` relative to the tile and adds the tile's origin to find the texel in the
  // whole texture. The result has one byte for a monochrome texture and four for a polychrome one.
  const auto texel = [&](const AtlasTile& tile, int x, int y) {
    const auto* texture = backend->texture(atlas.texture(tile.texture_id).backend);
    const auto pixel = texture->pixel(tile.bounds.origin.x.value + x, tile.bounds.origin.y.value + y);
    return std::vector<std::uint8_t>(pixel.begin(), pixel.end());
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(texel(**glyph_tile, x, y), std::vector<std::uint8_t>{std::uint8_t(10 + y)});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(texel(**glyph_tile_2, x, y), std::vector<std::uint8_t>{std::uint8_t(20 + y)});
  EXPECT_EQ(texel(**image_tile, 0, 0), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(texel(**image_tile, 1, 0), (std::vector<std::uint8_t>{5, 6, 7, 8}));
}

TEST_F(TextureAtlasTest, RemovingATexturesLastKeyFreesItsSlot) {
  // Each bitmap fills a texture of its own.
  const AtlasTile a = tile(image(1), 1024, 1024);
  const AtlasTile b = tile(image(2), 1024, 1024);
  const AtlasTile c = tile(image(3), 1024, 1024);
  ASSERT_EQ(std::vector<std::uint32_t>({a.texture_id.index, b.texture_id.index, c.texture_id.index}),
            std::vector<std::uint32_t>({0, 1, 2}));

  // The order of removal decides what follows: slot 0 is freed first and slot 1 last, so they are
  // filled again as 1, then 0.
  atlas.remove(image(1));
  atlas.remove(image(2));
  EXPECT_EQ(backend->live_textures(), 1u);
  // The slot freed last is filled first.
  EXPECT_EQ(tile(image(4), 1024, 1024).texture_id.index, 1u);
  EXPECT_EQ(tile(image(5), 1024, 1024).texture_id.index, 0u);
  // No freed slot is left and `image(3)` still fills slot 2, so a new slot is added at the end.
  EXPECT_EQ(tile(image(6), 1024, 1024).texture_id.index, 3u);
}

TEST_F(TextureAtlasTest, ATextureStaysWhileOneOfItsKeysIsLive) {
  const AtlasTile a = tile(glyph(1));
  const AtlasTile b = tile(glyph(2));
  ASSERT_EQ(a.texture_id, b.texture_id);

  atlas.remove(glyph(1));
  EXPECT_EQ(backend->live_textures(), 1u);
  // A hit: the tile is the same as before and `builds` stays at 2, so the rebuild below is the
  // third.
  EXPECT_EQ(tile(glyph(2)), b);
  // The removed key is built again, into the same live texture.
  const AtlasTile again = tile(glyph(1));
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(again.texture_id, a.texture_id);
  EXPECT_NE(again.tile_id, a.tile_id);
}

TEST_F(TextureAtlasTest, AKeyRemovedBeforeItsTextureWentIsBuiltIntoALiveTexture) {
  const AtlasTile a = tile(glyph(1));
  tile(glyph(2));
  // The first removal leaves `glyph(2)` in the texture; the second takes its last key and the
  // texture goes with it.
  atlas.remove(glyph(1));
  atlas.remove(glyph(2));
  atlas.remove(glyph(2));  // a second removal does nothing
  atlas.remove(glyph(3));  // nor does removing a key that never had a tile
  EXPECT_EQ(backend->live_textures(), 0u);

  const AtlasTile again = tile(glyph(1));
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(backend->live_textures(), 1u);
  EXPECT_EQ(again.texture_id, a.texture_id);  // the freed slot, with a new texture in it
  EXPECT_NE(backend->texture(atlas.texture(again.texture_id).backend), nullptr);
}

TEST_F(TextureAtlasTest, DestroyingTheAtlasReleasesItsTextures) {
  {
    // Uses the fixture's backend, whose own atlas has made no textures yet, so the counts below
    // are those of `short_lived` alone. The backend outlives the block and can still be asked
    // afterwards.
    TextureAtlas short_lived(backend);
    ASSERT_TRUE(short_lived.get_or_insert_with(image(1), [] { return PlatformAtlas::BuildResult(bitmap(4, 4, AtlasTextureKind::Polychrome)); }));
    ASSERT_TRUE(short_lived.get_or_insert_with(glyph(1), [] { return PlatformAtlas::BuildResult(bitmap(4, 4)); }));
    EXPECT_EQ(backend->live_textures(), 2u);
  }
  EXPECT_EQ(backend->live_textures(), 0u);
}

using TextureAtlasDeathTest = TextureAtlasTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name. A slot emptied by a removal and a slot that was never made end the process in
// the same way.
TEST_F(TextureAtlasDeathTest, ATileWhoseTextureWentStops) {
  const AtlasTile a = tile(glyph(1));
  atlas.remove(glyph(1));
  EXPECT_DEATH(atlas.texture(a.texture_id), "no monochrome atlas texture in slot 0");
  EXPECT_DEATH(atlas.texture({7, AtlasTextureKind::Polychrome}), "no polychrome atlas texture in slot 7");
}

}  // namespace
}  // namespace zuda::platform
