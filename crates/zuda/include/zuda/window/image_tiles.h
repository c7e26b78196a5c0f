#pragma once

// ImageTiles: the image frames a window has placed in its sprite atlas, so
// the window can give their tiles back once their image is gone.
//
// A decoded image lives while something holds it: the asset cache until it
// releases the image (asset/asset_cache.h), an element's source, a custom
// cache. Once nothing does, no element can paint it again, but its frames
// would stay in the atlas for the window's life. After each draw the window
// removes the tiles of images gone since, except a tile the rendered frame
// still draws (a view replayed from the frame before): a removed key's
// texture may go, and the rendered frame is presented again without a new
// draw. Such a tile goes after a later draw that no longer shows it.
//
// Images not owned by a shared pointer are not followed: their tiles stay.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "zuda/Forward.h"

namespace zuda::image {
class RenderImage;  // image/render_image.h
}

namespace zuda::window {

class ImageTiles {
 public:
  // `frame_index` of `image` was painted from the atlas.
  void painted(const image::RenderImage& image, std::size_t frame_index);

  // Removes from `atlas` the tiles of the images gone since they were painted
  // that `rendered` does not draw.
  void release_gone(platform::PlatformAtlas& atlas, const scene::Scene& rendered);

  // Images followed, gone or not.
  std::size_t size() const { return images_.size(); }

 private:
  struct Painted {
    std::weak_ptr<const image::RenderImage> image;
    std::vector<std::size_t> frames;
  };

  std::unordered_map<std::size_t, Painted> images_;  // by image id
};

}  // namespace zuda::window
