#pragma once

// A custom image cache: what a subtree of elements loads its image resources
// through instead of the application's asset cache. The framework has none of
// its own; an application that wants one (to bound memory, to share decoded
// images between windows) keeps it in an entity and hands the elements an
// AnyImageCache: a strong handle to that entity plus its load operation.
//
// Where an image element looks for one: its own cache when it has one, else
// the window's current cache (Window::with_image_cache, which a box with an
// ImageCacheProvider pushes for its children), else none, and
// ImageSource::use_data loads through the asset cache. Only resources go
// through a cache; decoded images, encoded bytes and custom sources answer as
// they do without one.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "zuda/Forward.h"
#include "zuda/entity/any_entity.h"
#include "zuda/image/image_source.h"

namespace zuda::image {

class AnyImageCache {
 public:
  // Answers like ImageSource::use_data: none while loading, else the image
  // or why it failed.
  using Load = std::function<std::optional<ImageLoadResult>(const Resource&, window::Window&, app::App&)>;

  AnyImageCache(entity::AnyEntity cache, Load load)
      : cache_(std::move(cache)), load_(std::make_shared<const Load>(std::move(load))) {}

  const entity::AnyEntity& entity() const { return cache_; }
  std::optional<ImageLoadResult> load(const Resource& resource, window::Window& window, app::App& app) const {
    return (*load_)(resource, window, app);
  }

 private:
  entity::AnyEntity cache_;
  std::shared_ptr<const Load> load_;
};

// Gives the cache a box's subtree uses; asked again in each phase.
using ImageCacheProvider = std::function<AnyImageCache(window::Window&, app::App&)>;

}  // namespace zuda::image
