/*
 * Remembers which frames of an image were painted, and frees their atlas tiles once the image
 * object is gone. Only a weak reference is held, so the record never prolongs an image's life.
 * Tiles that the rendered scene still draws stay in the atlas until a later sweep.
 */
#include "zuda/window/image_tiles.h"

#include <algorithm>
#include <iterator>

#include "zuda/image/render_image.h"
#include "zuda/platform/platform_atlas.h"
#include "zuda/scene/scene.h"

namespace zuda::window {

void ImageTiles::painted(const image::RenderImage& image, std::size_t frame_index) {
  std::weak_ptr<const image::RenderImage> owner = image.weak_from_this();
  // An image not owned by a shared_ptr gives an expired reference. Its end could not be observed,
  // so it is not recorded.
  if (owner.expired()) return;
  // An image already known keeps its entry, and the new frame index joins the earlier ones.
  auto [entry, added] = images_.try_emplace(image.id(), Painted{std::move(owner), {}});
  std::vector<std::size_t>& frames = entry->second.frames;
  if (std::ranges::find(frames, frame_index) == frames.end()) frames.push_back(frame_index);
}

void ImageTiles::release_gone(platform::PlatformAtlas& atlas, const scene::Scene& rendered) {
  std::vector<scene::AtlasTile> drawn;  // gathered once, when an image is gone
  bool gathered = false;
  for (auto entry = images_.begin(); entry != images_.end();) {
    auto& [id, painted] = *entry;
    if (!painted.image.expired()) {
      ++entry;
      continue;
    }
    if (!gathered) {
      for (const scene::PolychromeSprite& sprite : rendered.polychrome_sprites()) drawn.push_back(sprite.tile);
      gathered = true;
    }
    std::erase_if(painted.frames, [&, id = id](std::size_t frame_index) {
      const platform::AtlasEntryKey key = platform::ImageRasterParams{id, frame_index};
      // A look-up: the build step answers nothing, so a missing key stays missing.
      const auto tile =
          atlas.get_or_insert_with(key, [] { return platform::PlatformAtlas::BuildResult(std::nullopt); });
      // Still on screen: the index stays in the list, so the next call tries this tile again.
      if (tile && *tile && std::ranges::find(drawn, **tile) != drawn.end()) return false;
      atlas.remove(key);
      return true;
    });
    // The entry goes only with its last frame, since its id is needed to build the keys of those
    // remaining.
    entry = painted.frames.empty() ? images_.erase(entry) : std::next(entry);
  }
}

}  // namespace zuda::window
