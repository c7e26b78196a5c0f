/*
 * Shows an image that may still be loading and animates it when it has several frames. Layout
 * makes the decisions: it asks for the load result, updates the state kept under the element's id,
 * and leaves a frame index or a replacement element for the later phases. Prepaint prepares the
 * replacement, and paint asks for the image once more before drawing. Without an id there is no
 * kept state, so the image stays on its first frame and shows no loading element.
 */
#include "zuda/components/img.h"

#include <algorithm>

#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace zuda::components {

namespace {

using geometry::Bounds;
using geometry::Pixels;

executor::Instant current_instant(const app::App& app) { return app.background_executor().dispatcher()->now(); }

// Redraws `view` once the loading delay has passed; a closed window ignores it.
future::Future<void> redraw_after_loading_delay(app::WeakApp app, windowing::AnyWindowHandle window,
                                                entity::EntityId view) {
  // The parameters are taken by value so that they live in the coroutine across this wait;
  // references could dangle.
  co_await app.background_executor().timer(Img::kLoadingDelay);
  (void)app.update_window(window, [view](window::Window&, app::App& app) { app.notify_entity(view); });
}

// Moves the animation on by at most one frame: the one shown once its delay
// has passed since it became due, the time past that carried over.
void advance_frame(Img::State& state, const image::RenderImage& image, executor::Instant now) {
  // The first call only starts the clock, so the first frame gets its full delay.
  if (!state.last_frame_time) {
    state.last_frame_time = now;
    return;
  }
  const auto elapsed = now - *state.last_frame_time;
  // The delay is that of the frame now showing, so it must be read before the index moves on.
  const auto delay = std::chrono::duration_cast<executor::Instant::duration>(
      std::chrono::duration<double, std::milli>(image.frame(state.frame_index).delay.milliseconds()));
  if (elapsed < delay) return;
  state.frame_index = (state.frame_index + 1) % image.frame_count();
  // With a delay of 100 ms and 130 ms elapsed, the new frame counts as shown 30 ms ago and is due
  // to change in its own delay less 30. After a long pause the surplus is worked off one frame per
  // call.
  state.last_frame_time = now - (elapsed - delay);
}

// Sizes the style from the image's logical size: an auto side follows an
// absolute other side by the image's ratio, else takes the image's own.
void size_from_image(style::Style& style, float width, float height, Pixels rem_size) {
  style.aspect_ratio = width / height;
  // For an image of 200 by 100, a height of 50 pixels gives a width of 100. A relative height
  // cannot be resolved here, so the width is then the image's own 200.
  if (style.size.width.is_auto()) {
    const std::optional<geometry::DefiniteLength> set = style.size.height.definite();
    if (set && set->absolute()) {
      style.size.width = Pixels(set->absolute()->to_pixels(rem_size).value * width / height);
    } else {
      style.size.width = Pixels(width);
    }
  }
  // Runs after the width is settled: with both sides auto the width is already 200, and the height
  // follows as 100 times 200 / 200.
  if (style.size.height.is_auto()) {
    const std::optional<geometry::DefiniteLength> set = style.size.width.definite();
    if (set && set->absolute()) {
      style.size.height = Pixels(height * set->absolute()->to_pixels(rem_size).value / width);
    } else {
      style.size.height = Pixels(height);
    }
  }
}

// The image's content for the layout: its picture at its natural size, or
// through its ratio from a side the layout knows. A flex item does not
// shrink below its content, so a row too narrow keeps the picture whole.
layout::MeasureFunction measure_picture(geometry::Size<Pixels> natural) {
  // Captures the size by value because the layout calls this function later.
  return [natural](geometry::Size<std::optional<Pixels>> known, geometry::Size<geometry::AvailableSpace>,
                   window::Window&, app::App&) {
    const float ratio = natural.width.value / natural.height.value;
    // Two known sides win even if they break the ratio. With one known, an image of 200 by 100
    // that is given a width of 400 measures 400 by 200.
    if (known.width && known.height) return geometry::Size<Pixels>{*known.width, *known.height};
    if (known.width) return geometry::Size<Pixels>{*known.width, Pixels(known.width->value / ratio)};
    if (known.height) return geometry::Size<Pixels>{Pixels(known.height->value * ratio), *known.height};
    return natural;
  };
}

}  // namespace

const image::AnyImageCache* Img::chosen_image_cache(const window::Window& window) const {
  // The image's own cache takes precedence over the window's current one.
  return image_cache_ ? &*image_cache_ : window.image_cache();
}

// Nullopt means still pending; otherwise the result holds an image or an error.
std::optional<image::ImageLoadResult> Img::load(window::Window& window, app::App& app) const {
  return source_.use_data(chosen_image_cache(window), window, app);
}

element::LayoutRequest<Img::RequestLayoutState> Img::request_layout(const element::UniqueElementId* id,
                                                                    window::Window& window, app::App& app) {
  return window.with_optional_element_state<State>(
      id, [&](std::optional<std::optional<State>> slot, window::Window& window) {
        std::optional<State> state;
        // An empty outer optional means the element has no id and keeps no state; an empty inner
        // one means this id is new and starts from a default state.
        if (slot) state = slot->has_value() ? std::move(**slot) : State{};
        RequestLayoutState layout_state;
        const layout::LayoutId layout_id = interactivity_.request_layout(
            id, window, app, [&](const style::Style& resolved, window::Window& window, app::App& app) {
              style::Style style = resolved;
              std::optional<geometry::Size<Pixels>> natural;  // of a loaded image's frame
              const std::optional<image::ImageLoadResult> loaded = load(window, app);
              if (loaded && loaded->has_value() && (**loaded)->frame_count() > 0) {
                const image::RenderImage& image = ***loaded;
                const std::size_t frames = image.frame_count();
                // An image behind the same id may now have fewer frames.
                if (state) state->frame_index %= frames;
                // Taken before the animation advances, so this layout uses the current frame and
                // the next one picks up the new index.
                layout_state.frame_index = state ? state->frame_index : 0;
                if (state && frames > 1) advance_frame(*state, image, current_instant(app));
                // Forgetting the start time lets a later load behind the same id begin a fresh
                // delay.
                if (state) state->started_loading.reset();
                const image::Frame& frame = image.frame(layout_state.frame_index);
                // A frame 400 pixels wide at a scale factor of 2 has a logical width of 200.
                natural = geometry::Size<Pixels>{Pixels(static_cast<float>(frame.width) / image.scale_factor()),
                                                 Pixels(static_cast<float>(frame.height) / image.scale_factor())};
                size_from_image(style, natural->width.value, natural->height.value, window.rem_size());
                // Each layout asks for another on the next frame, which is what keeps the
                // animation running. An element without an id is left out, as it has no state to
                // advance.
                if (id != nullptr && frames > 1) {
                  const entity::EntityId view = window.current_view();
                  window.on_next_frame([view](window::Window&, app::App& app) { app.notify_entity(view); });
                }
              } else if (loaded) {
                // Failed (a decoded image without frames counts as failed).
                if (image_style_.fallback) layout_state.replacement = image_style_.fallback();
                if (state) state->started_loading.reset();
              } else if (state) {
                const executor::Instant now = current_instant(app);
                // The first pending layout records the time and starts one timer; later layouts
                // find the record and do not start another. The timer's redraw brings the layout
                // back here even if nothing else changes. It captures handles and ids because this
                // call is over by then.
                if (!state->started_loading) {
                  future::Task<void> timer =
                      app.spawn([window = window.handle(), view = window.current_view()](app::WeakApp app) {
                        return redraw_after_loading_delay(std::move(app), window, view);
                      });
                  state->started_loading = State::Loading{now, std::move(timer)};
                } else if (now - state->started_loading->since > kLoadingDelay && image_style_.loading) {
                  layout_state.replacement = image_style_.loading();
                }
              }
              // A loaded image is a measured leaf; in the other cases the node holds the
              // replacement, or nothing if there is none.
              if (natural) return window.request_measured_layout(style, measure_picture(*natural));
              std::optional<layout::LayoutId> child;
              if (layout_state.replacement) child = layout_state.replacement->request_layout(window, app);
              return window.request_layout(style, child, app);
            });
        // The state was moved out of its slot above, so it has to be returned here to be kept for
        // the next layout.
        return std::pair<element::LayoutRequest<RequestLayoutState>, std::optional<State>>(
            element::LayoutRequest<RequestLayoutState>{layout_id, std::move(layout_state)}, std::move(state));
      });
}

Img::PrepaintState Img::prepaint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds,
                                 RequestLayoutState& layout_state, window::Window& window, app::App& app) {
  return interactivity_.prepaint(
      id, bounds, bounds.size, window, app,
      [&](const style::Style&, geometry::Point<Pixels>, const std::optional<hitbox::Hitbox>& hitbox,
          window::Window& window, app::App& app) {
        if (layout_state.replacement) (void)layout_state.replacement->prepaint(window, app);
        return hitbox;
      });
}

void Img::paint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds, RequestLayoutState& layout_state,
                PrepaintState& hitbox, window::Window& window, app::App& app) {
  interactivity_.paint(
      id, bounds, hitbox, window, app, [&](const style::Style& style, window::Window& window, app::App& app) {
        // The result can differ from the one layout saw: an image that has arrived since is drawn
        // instead of the replacement laid out for it.
        const std::optional<image::ImageLoadResult> loaded = load(window, app);
        if (loaded && loaded->has_value() && (**loaded)->frame_count() > 0) {
          const image::RenderImage& image = ***loaded;
          // Wrapped again because this image may have fewer frames than the one seen during
          // layout.
          const std::size_t frame_index = layout_state.frame_index % image.frame_count();
          const image::Frame& frame = image.frame(frame_index);
          const Bounds<Pixels> fitted = style::get_bounds(
              image_style_.object_fit, bounds,
              {geometry::DevicePixels(static_cast<std::int32_t>(frame.width)),
               geometry::DevicePixels(static_cast<std::int32_t>(frame.height))});
          // Corners wider than half the shorter side would overlap: a picture fitted to 100 by 60
          // caps a radius of 40 at 30. The cap uses the fitted size, which may differ from the
          // element's bounds.
          const Pixels cap{std::min(fitted.size.width.value, fitted.size.height.value) / 2.0f};
          geometry::Corners<Pixels> radii = style.corner_radii.to_pixels(window.rem_size());
          for (Pixels* radius : {&radii.top_left, &radii.top_right, &radii.bottom_right, &radii.bottom_left}) {
            if (radius->value > cap.value) *radius = cap;
          }
          // A failure to paint is logged and goes no further, so the rest of the window is still
          // painted.
          xlog::log_on_error(window.paint_image(fitted, radii, image, frame_index, image_style_.grayscale));
          return;
        }
        if (layout_state.replacement) layout_state.replacement->paint(window, app);
      });
}

}  // namespace zuda::components
