/*
 * Uploads small tiles into a renderer's sprite atlas and checks that their pixels survive. One
 * test reads the whole backing texture back and compares the tile's rows with the uploaded bytes;
 * the other draws sprites from the tiles and compares the rendered image. Both go through an
 * offscreen renderer, whose atlas supplies the tile positions and textures.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "gl.h"
#include "gl_atlas_backend.h"
#include "gl_support.h"
#include "zuda/platform/texture_atlas.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using zuda::platform::AtlasEntryKey;
using zuda::platform::ImageRasterParams;
using zuda::platform::TextureAtlas;
using testing::rect;
using testing::rgba;

// The texture's pixels as uploaded: one byte each for a monochrome
// texture, blue-green-red-alpha for a polychrome one.
std::vector<std::uint8_t> read_texture(const TextureAtlas::Texture& texture, AtlasTextureKind kind) {
  // The GL calls below act on the current context, so it has to be made current first.
  testing::test_device()->ensure_current();
  const std::size_t bytes_per_pixel = kind == AtlasTextureKind::Monochrome ? 1 : 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(texture.size.width.value) *
                                   static_cast<std::size_t>(texture.size.height.value) * bytes_per_pixel);
  glBindTexture(GL_TEXTURE_2D, gl_texture_name(texture.backend));
  // Rows are packed tightly to match the vector's size. The default alignment of 4 would pad
  // one-byte rows whose width is not a multiple of 4 and write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL_BGRA returns four-channel pixels in the byte order they were uploaded in, so no swizzling
  // is needed before comparing.
  glGetTexImage(GL_TEXTURE_2D, 0, kind == AtlasTextureKind::Monochrome ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE,
                pixels.data());
  return pixels;
}

TEST(GlAtlas, ATileReadsBackAsUploadedAtItsBounds) {
  const struct {
    AtlasEntryKey filler;
    AtlasEntryKey key;
    AtlasTextureKind kind;
  } cases[] = {
      {glyph_key(6), glyph_key(7), AtlasTextureKind::Monochrome},
      {ImageRasterParams{2, 0}, ImageRasterParams{3, 0}, AtlasTextureKind::Polychrome},
  };
  auto renderer = offscreen_renderer(4, 4);
  const auto atlas = renderer->sprite_atlas();
  // The cast is to a reference, so an atlas of another type throws instead of giving null.
  auto& texture_atlas = dynamic_cast<TextureAtlas&>(*atlas);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.kind == AtlasTextureKind::Monochrome ? "monochrome" : "polychrome");
    const std::size_t bytes_per_pixel = each.kind == AtlasTextureKind::Monochrome ? 1 : 4;
    // A first tile so the second lies away from the texture's corner.
    insert(*atlas, each.filler, 5, 3, std::vector<std::uint8_t>(5 * 3 * bytes_per_pixel, 9));
    std::vector<std::uint8_t> bytes(3 * 2 * bytes_per_pixel);
    // Counting up from 1 makes every byte different (6 for monochrome, 24 for polychrome), so a
    // swapped row or channel cannot pass unnoticed.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    const AtlasTile tile = insert(*atlas, each.key, 3, 2, bytes);
    ASSERT_EQ(tile.texture_id.kind, each.kind);

    const auto texture = texture_atlas.texture(tile.texture_id);
    const auto pixels = read_texture(texture, each.kind);
    const auto width = static_cast<std::size_t>(texture.size.width.value);
    for (int row = 0; row < 2; ++row) {
      // Rows are a full texture width apart. For a tile at (5, 0) in a texture 100 wide, row 1
      // starts at pixel 105, which is byte 105 in monochrome and 420 in polychrome.
      const std::size_t start =
          (static_cast<std::size_t>(tile.bounds.origin.y.value + row) * width + tile.bounds.origin.x.value) *
          bytes_per_pixel;
      const std::vector<std::uint8_t> read(pixels.begin() + start, pixels.begin() + start + 3 * bytes_per_pixel);
      EXPECT_EQ(read, std::vector<std::uint8_t>(bytes.begin() + row * 3 * bytes_per_pixel,
                                                bytes.begin() + (row + 1) * 3 * bytes_per_pixel));
    }
    // The rest of a new texture is transparent.
    EXPECT_EQ(pixels.back(), 0);
  }
}

TEST(GlAtlas, SpritesDrawTheirTiles) {
  auto renderer = offscreen_renderer(4, 2);
  const auto atlas = renderer->sprite_atlas();
  // Coverage: a diagonal.
  const AtlasTile mask = insert(*atlas, glyph_key(1), 2, 2, {255, 0, 0, 255});
  // Blue-green-red-alpha: red, green / blue, transparent.
  const AtlasTile image = insert(*atlas, ImageRasterParams{1, 0}, 2, 2,
                                 {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0});
  PolychromeSprite picture;
  picture.bounds = rect(2, 0, 2, 2);
  picture.content_mask = testing::kNoClip;
  picture.tile = image;
  // The glyph fills columns 0 and 1 and the picture columns 2 and 3. Blue shows where the mask is
  // 255, and the two halves of each expected string can be read separately.
  renderer->draw(finished({testing::glyph_sprite(rect(0, 0, 2, 2), rgba(0, 0, 1), mask), picture}));
  EXPECT_THAT(letters(shown(*renderer)), ::testing::ElementsAre("B.RG", ".BB."));
}

}  // namespace
}  // namespace zuda_gl
