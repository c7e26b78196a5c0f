#pragma once

// Img: the raster image element. It shows an image that may still be
// loading, may fail, or may be animated; loading, decoding and caching are
// the image source's and the asset cache's (zuda/image/image_source.h).
// Frame by frame it decides:
//   - its size: the frame's logical size, a width left auto following an
//     absolute height by the image's ratio (and a height an absolute width);
//   - the animation frame: at most one frame advanced per layout, the time
//     past the frame's delay carried into the next, and another frame asked
//     for while it animates;
//   - what stands in: the loading element only once the image has loaded for
//     strictly more than kLoadingDelay (a timer redraws the view then), the
//     fallback element when loading failed;
//   - how it is painted: fitted by its ObjectFit, corner radii capped at half
//     the fitted rectangle's shorter side; a failure is logged.
//
//   img(ImageSource::from_text("icons/logo.png")).object_fit(ObjectFit::Cover)
//       .with_fallback([] { return into_any_element(div()); })
//
// Resources load through the image's own cache, else the window's current
// one (zuda/image/any_image_cache.h), else the asset cache.
//
// Only an image with an element id (stateful) keeps state between frames:
// the frame index, when loading started (with the timer) and when the frame
// became due. Without one an animation shows its first frame, and nothing
// stands in while loading.

#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/future/task.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/image/any_image_cache.h"
#include "zuda/image/image_source.h"
#include "zuda/components/image_style.h"
#include "zuda/executor/dispatcher.h"
#include "zuda/style/object_fit.h"
#include "zuda/style/styled.h"
#include "zuda/util/fluent_builder.h"

namespace zuda::components {

class Img : public style::Styled<Img>, public util::FluentBuilder<Img>, public Interactive<Img> {
 public:
  static constexpr std::string_view type_name = "zuda::components::img::img::Img";
  // How long an image loads before its loading element shows.
  static constexpr std::chrono::milliseconds kLoadingDelay{200};

  // Kept under the element's id from frame to frame.
  struct State {
    struct Loading {
      executor::Instant since;
      // Redraws the view once kLoadingDelay has passed; dropped with the state.
      future::Task<void> timer;
    };
    std::size_t frame_index = 0;
    std::optional<Loading> started_loading;
    std::optional<executor::Instant> last_frame_time;
  };
  struct RequestLayoutState {
    // The frame this frame paints.
    std::size_t frame_index = 0;
    // The loading or fallback element, laid out as the only child.
    std::optional<element::AnyElement> replacement;
  };
  using PrepaintState = std::optional<hitbox::Hitbox>;
  template <typename Self>
  using StatefulBuilders = StatefulInteractiveBuilders<Self>;

  explicit Img(image::ImageSource source) : source_(std::move(source)) {}

  Interactivity& interactivity() { return interactivity_; }
  const Interactivity& interactivity() const { return interactivity_; }
  style::StyleRefinement& style() { return interactivity_.style(); }
  components::ImageStyle& image_style() { return image_style_; }

  // ---- Image builders ----
  Img grayscale(bool grayscale) && {
    image_style_.grayscale = grayscale;
    return std::move(*this);
  }
  Img object_fit(style::ObjectFit fit) && {
    image_style_.object_fit = fit;
    return std::move(*this);
  }
  // `build() -> AnyElement`, shown while the image loads.
  template <typename F>
  Img with_loading(F&& build) && {
    image_style_.loading = std::forward<F>(build);
    return std::move(*this);
  }
  // `build() -> AnyElement`, shown when loading failed.
  template <typename F>
  Img with_fallback(F&& build) && {
    image_style_.fallback = std::forward<F>(build);
    return std::move(*this);
  }

  // Loads this image's resource through `cache` rather than the window's
  // current cache or the asset cache.
  Img image_cache(image::AnyImageCache cache) && {
    image_cache_ = std::move(cache);
    return std::move(*this);
  }

  // ---- Element ----
  std::optional<element::ElementId> element_id() const { return interactivity_.element_id; }
  element::LayoutRequest<RequestLayoutState> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                            app::App& app);
  PrepaintState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         RequestLayoutState& layout_state, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& layout_state, PrepaintState& hitbox, window::Window& window, app::App& app);

 private:
  Interactivity interactivity_;
  image::ImageSource source_;
  components::ImageStyle image_style_;
  std::optional<image::AnyImageCache> image_cache_;

  // The image's own cache, else the window's current one, else none.
  const image::AnyImageCache* chosen_image_cache(const window::Window& window) const;
  std::optional<image::ImageLoadResult> load(window::Window& window, app::App& app) const;
};

inline Img img(image::ImageSource source) { return Img(std::move(source)); }

}  // namespace zuda::components
