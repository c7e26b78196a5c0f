#pragma once

// PaintContext: the part of a window that elements lay out and paint
// through while a draw runs. It holds the layout engine, the paint
// operations and the scoped stacks they read: the element offset, the rem
// size, the content mask, the element opacity, the text style, the image
// cache, the element id and the view being rendered; beside them the
// viewport size, the hitbox counter, the window's text services, its sprite
// atlas and the image frames painted into it. It writes into the window's
// next frame and reads the platform window's scale factor; it knows nothing
// of the window around it.
//
// Code that only puts pixels into the frame (a style's box, a laid-out
// line, a caret) takes a PaintContext. An element's own phases take the
// whole window: while they paint they also insert listeners and element
// state, which are the other parts'. An element that only lays out and
// paints reaches this part through paint_context(window)
// (element/window_seam.h) and includes this header, not window.h.
//
// Layout: elements ask for layout nodes while they request layout, the phase
// machine asks to solve a root, and prepaint reads bounds, moved by the
// current element offset (layout/layout_engine.h has the engine's rules).
// While a root is solved the engine is out of the context
// (with_layout_engine_out), so the measure closures of measured leaves can
// take the window; asking it for layout meanwhile stops the program.
//
// Painting: elements put pixels into the next frame's scene only through the
// paint operations (paint_quad, paint_shadows, paint_underline,
// paint_strikethrough, paint_glyph, paint_emoji, paint_svg, paint_image).
// Each takes logical pixels in window coordinates, scales them by the scale
// factor, clips them by the current content mask and fades their colours by
// the element opacity (clamped to 0..1). A hitbox keeps the mask it was
// inserted under.
//
// Scopes: each with_* (and paint_layer) pushes, runs its closure and pops,
// also when the closure throws, so every stack is empty between draws.
//
// The draw: begin_draw and end_draw frame each draw; a deferred draw runs
// under the stacks it was deferred with (restore_element_id_stack,
// restore_text_styles) and clear_stacks empties them after.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/corners.h"
#include "geometry/edges.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/element/window_stacks.h"
#include "zuda/entity/entity_id.h"
#include "zuda/font/font_id.h"
#include "zuda/gplyph/glyph_id.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/layout/layout_engine.h"
#include "zuda/layout/layout_id.h"
#include "zuda/scene/fill.h"
#include "zuda/scene/transformation.h"
#include "zuda/style/box_shadow.h"
#include "zuda/style/border_style.h"
#include "zuda/style/text_decoration.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"
#include "zuda/window/image_tiles.h"

namespace zuda::gplyph {
struct RenderGlyphParams;  // gplyph/render_glyph_params.h
}

namespace zuda::image {
class AnyImageCache;  // image/any_image_cache.h
class RenderImage;    // image/render_image.h
}

namespace zuda::scene {
class Scene;  // scene/scene.h
}

namespace zuda::text_system {
class WindowTextSystem;  // text_system/window_text_system.h
}

namespace zuda::window {

struct Frame;  // window/frame.h

// What paint_quad draws: a box with a fill, rounded corners and a border.
struct QuadParams {
  geometry::Bounds<geometry::Pixels> bounds{};
  geometry::Corners<geometry::Pixels> corner_radii{};
  scene::Fill background{};
  geometry::Edges<geometry::Pixels> border_widths{};
  color::Hsla border_color{};
  style::BorderStyle border_style = style::BorderStyle::Solid;
};

class PaintContext {
 public:
  // `next_frame` is the window's frame being built and `native` its
  // platform window; both outlive the context.
  PaintContext(Frame& next_frame, const platform::PlatformWindow& native,
               std::shared_ptr<text_system::WindowTextSystem> text_system,
               std::shared_ptr<platform::PlatformAtlas> sprite_atlas, geometry::Size<geometry::Pixels> viewport_size);
  PaintContext(const PaintContext&) = delete;
  PaintContext& operator=(const PaintContext&) = delete;

  // ---- Layout ----
  float scale_factor() const;
  // A node for `style` over `children`, in order (a leaf for none).
  layout::LayoutId request_layout(const style::Style& style, std::span<const layout::LayoutId> children,
                                  app::App& app);
  layout::LayoutId request_layout(const style::Style& style, std::optional<layout::LayoutId> child, app::App& app);
  // A leaf whose content size `measure` answers, in logical pixels.
  layout::LayoutId request_measured_layout(const style::Style& style, layout::MeasureFunction measure);
  // Runs `solve(LayoutEngine&)` with the engine out of the context, so what
  // it calls back cannot ask for layout meanwhile; the engine comes back
  // also when `solve` throws.
  template <typename F>
  void with_layout_engine_out(F&& solve) {
    layout::LayoutEngine engine = std::move(layout_engine());
    layout_engine_.reset();
    const ScopeExit put_back{[&] { layout_engine_ = std::move(engine); }};
    std::forward<F>(solve)(engine);
  }
  // The node's bounds in window coordinates: moved by the current element offset.
  geometry::Bounds<geometry::Pixels> layout_bounds(layout::LayoutId id);
  // Asks the scroll containers of the next prepaint to reveal `bounds`; a
  // later request replaces it. The draw drops it when it starts.
  void request_autoscroll(geometry::Bounds<geometry::Pixels> bounds) { requested_autoscroll_ = bounds; }
  const std::optional<geometry::Bounds<geometry::Pixels>>& requested_autoscroll() const { return requested_autoscroll_; }
  // For the scroll container that reveals it.
  std::optional<geometry::Bounds<geometry::Pixels>> take_autoscroll() { return std::exchange(requested_autoscroll_, {}); }

  // ---- Element offset and rem size ----
  // Where layout bounds are moved to: the innermost offset pushed, else (0, 0).
  geometry::Point<geometry::Pixels> element_offset() const {
    return element_offset_stack_.empty() ? geometry::Point<geometry::Pixels>{} : element_offset_stack_.back();
  }
  // Runs `f()` with the element offset moved by `offset`; a zero offset pushes nothing.
  template <typename F>
  decltype(auto) with_element_offset(geometry::Point<geometry::Pixels> offset, F&& f) {
    if (offset.x.value == 0.0f && offset.y.value == 0.0f) return std::forward<F>(f)();
    const geometry::Point<geometry::Pixels> current = element_offset();
    return with_absolute_element_offset({current.x + offset.x, current.y + offset.y}, std::forward<F>(f));
  }
  // Runs `f()` with the element offset set to `offset`, whatever it was.
  template <typename F>
  decltype(auto) with_absolute_element_offset(geometry::Point<geometry::Pixels> offset, F&& f) {
    push_absolute_element_offset(offset);
    const ScopeExit pop{[this] { pop_element_offset(); }};
    return std::forward<F>(f)();
  }
  // For scopes that cannot be one closure (an element's prepaint_at); every
  // push is matched by a pop.
  void push_absolute_element_offset(geometry::Point<geometry::Pixels> offset) {
    element_offset_stack_.push_back(offset);
  }
  void pop_element_offset() {
    if (!element_offset_stack_.empty()) element_offset_stack_.pop_back();
  }

  // What 1 rem is here: the innermost with_rem_size, else the window's own.
  geometry::Pixels rem_size() const {
    return rem_size_override_stack_.empty() ? rem_size_ : rem_size_override_stack_.back();
  }
  geometry::Pixels root_rem_size() const { return rem_size_; }
  void set_rem_size(geometry::Pixels rem_size) { rem_size_ = rem_size; }
  // Runs `f()` with 1 rem = `rem_size` when given, else as it is.
  template <typename F>
  decltype(auto) with_rem_size(std::optional<geometry::Pixels> rem_size, F&& f) {
    if (!rem_size) return std::forward<F>(f)();
    rem_size_override_stack_.push_back(*rem_size);
    const ScopeExit pop{[this] { rem_size_override_stack_.pop_back(); }};
    return std::forward<F>(f)();
  }

  // ---- Content masks, hitboxes and layers ----
  // The size of the window's content area.
  geometry::Size<geometry::Pixels> viewport_size() const { return viewport_size_; }
  void set_viewport_size(geometry::Size<geometry::Pixels> size) { viewport_size_ = size; }
  // `fraction` of the viewport's width (height), in pixels.
  geometry::Length vw(float fraction) const { return viewport_size_.width * fraction; }
  geometry::Length vh(float fraction) const { return viewport_size_.height * fraction; }
  // What may be drawn into here: the innermost mask pushed, else the whole viewport.
  hitbox::ContentMask content_mask() const {
    if (!content_mask_stack_.empty()) return content_mask_stack_.back();
    return hitbox::ContentMask{{{}, viewport_size_}};
  }
  // Runs `f()` clipped by `mask` as well (nothing changes without one).
  template <typename F>
  decltype(auto) with_content_mask(std::optional<hitbox::ContentMask> mask, F&& f) {
    if (!mask) return std::forward<F>(f)();
    content_mask_stack_.push_back(mask->intersect(content_mask()));
    const ScopeExit pop{[this] { content_mask_stack_.pop_back(); }};
    return std::forward<F>(f)();
  }
  // Registers a hitbox in the next frame under the current content mask and
  // returns it; its id is the next value of the window's counter. The frame
  // keeps `inserted_by`, the unique id of the element that inserts it (none
  // for an element without an id), beside it.
  hitbox::Hitbox insert_hitbox(const geometry::Bounds<geometry::Pixels>& bounds, hitbox::HitboxBehavior behavior,
                               const element::UniqueElementId* inserted_by = nullptr);
  // Runs `f()` with the hitboxes it inserts kept out of the next frame's hit
  // testing: they get their ids, but the pointer is never over them, so what
  // `f` prepaints keeps its look and takes no pointer input, nor stops any
  // from reaching what lies below (a panel fading out after it closed).
  template <typename F>
  decltype(auto) without_hit_testing(F&& f) {
    ++hit_testing_suspended_;
    const ScopeExit resume{[this] { --hit_testing_suspended_; }};
    return std::forward<F>(f)();
  }
  // Runs `f()` inside a scene layer over `bounds` clipped by the content
  // mask: everything painted inside shares one draw order. Nothing visible
  // of the bounds, no layer; `f` runs all the same.
  template <typename F>
  decltype(auto) paint_layer(const geometry::Bounds<geometry::Pixels>& bounds, F&& f) {
    const bool opened = push_layer(bounds);
    const ScopeExit close{[this, opened] {
      if (opened) pop_layer();
    }};
    return std::forward<F>(f)();
  }

  // Marks what is painted next under `clip` (cut to the content mask) as a
  // scroll container's content, placed at `offset`, `id` naming the
  // container across frames (scene.h, ScrolledLayer).
  void mark_scrolled(std::uint64_t id, const geometry::Bounds<geometry::Pixels>& clip,
                     geometry::Point<geometry::Pixels> offset);

  // ---- Element opacity ----
  // The factor painted colours are faded by: the product of the opacities
  // of the elements being painted, 1 outside them.
  float element_opacity() const { return element_opacity_; }
  // Runs `f()` with the element opacity multiplied by `opacity`, when given.
  template <typename F>
  decltype(auto) with_element_opacity(std::optional<float> opacity, F&& f) {
    if (!opacity) return std::forward<F>(f)();
    const float outer = std::exchange(element_opacity_, element_opacity_ * *opacity);
    const ScopeExit restore{[this, outer] { element_opacity_ = outer; }};
    return std::forward<F>(f)();
  }

  // ---- Image caches (zuda/image/any_image_cache.h) ----
  // The custom image cache in force: the innermost pushed, else none.
  const image::AnyImageCache* image_cache() const {
    return image_cache_stack_.empty() ? nullptr : image_cache_stack_.back();
  }
  // Runs `f()` with `cache` as the current image cache, when given; the
  // caller keeps it until `f` returns.
  template <typename F>
  decltype(auto) with_image_cache(const image::AnyImageCache* cache, F&& f) {
    if (cache == nullptr) return std::forward<F>(f)();
    image_cache_stack_.push_back(cache);
    const ScopeExit pop{[this] { image_cache_stack_.pop_back(); }};
    return std::forward<F>(f)();
  }

  // ---- Text ----
  // The default text style refined by every refinement pushed, outermost first.
  style::TextStyle text_style() const;
  // Runs `f()` with `refinement` pushed on the text-style stack, when given.
  template <typename F>
  decltype(auto) with_text_style(std::optional<style::TextStyleRefinement> refinement, F&& f) {
    if (!refinement) return std::forward<F>(f)();
    text_style_stack_.push_back(std::move(*refinement));
    const ScopeExit pop{[this] { text_style_stack_.pop_back(); }};
    return std::forward<F>(f)();
  }
  std::span<const style::TextStyleRefinement> text_style_stack() const { return text_style_stack_; }
  // The line height of the text style in force, in whole pixels at the current rem size.
  geometry::Pixels line_height() const;
  // This window's text services (a new shared reference).
  std::shared_ptr<text_system::WindowTextSystem> text_system() const { return text_system_; }
  const std::shared_ptr<platform::PlatformAtlas>& sprite_atlas() const { return sprite_atlas_; }
  // The line layouts of this window's text, which the frame's marks index.
  line::LineBoxStateCache& line_box_state_cache() const;

  // ---- Paint operations (window coordinates, logical pixels) ----
  void paint_quad(const QuadParams& quad);
  // One shadow each, the last of the list first.
  void paint_shadows(const geometry::Bounds<geometry::Pixels>& bounds,
                     const geometry::Corners<geometry::Pixels>& corner_radii, std::span<const style::BoxShadow> shadows);
  // A wavy underline takes three times its thickness in height.
  void paint_underline(geometry::Point<geometry::Pixels> origin, geometry::Pixels width,
                       const style::UnderlineStyle& style);
  void paint_strikethrough(geometry::Point<geometry::Pixels> origin, geometry::Pixels width,
                           const style::StrikethroughStyle& style);
  // A glyph whose origin is on the baseline, placed to a quarter of a device
  // pixel; rasterised into the atlas the first time. A glyph with an empty
  // raster (a space) paints nothing. Fails with the text system's or the atlas's error.
  xstd::Result<void> paint_glyph(geometry::Point<geometry::Pixels> origin, font::FontId font_id,
                                 gplyph::GlyphId glyph_id, geometry::Pixels font_size, color::Hsla color);
  // A colour glyph on whole device pixels, faded by the unclamped element opacity.
  xstd::Result<void> paint_emoji(geometry::Point<geometry::Pixels> origin, font::FontId font_id,
                                 gplyph::GlyphId glyph_id, geometry::Pixels font_size);
  // An SVG icon from the asset manager, rasterised at twice the device size
  // and drawn centred in `bounds` as a mask in `color`. Fails, painting
  // nothing, when no asset has that path, and with the renderer's or the
  // atlas's error.
  xstd::Result<void> paint_svg(const geometry::Bounds<geometry::Pixels>& bounds, xstd::SharedString path,
                               scene::Transformation transformation, color::Hsla color, app::App& app);
  // One frame of a decoded image over `bounds` (origin floored, size ceiled
  // in device pixels). A frame index past the image's frames stops the program.
  xstd::Result<void> paint_image(const geometry::Bounds<geometry::Pixels>& bounds,
                                 const geometry::Corners<geometry::Pixels>& corner_radii,
                                 const image::RenderImage& image, std::size_t frame_index, bool grayscale);
  // Postpones `element` until the whole tree is drawn, then lays it out and
  // paints it at `absolute_offset` (lower priorities first). Needs an active
  // dispatch node and a view being rendered; stops the program otherwise.
  void defer_draw(element::AnyElement element, geometry::Point<geometry::Pixels> absolute_offset,
                  std::size_t priority);

  // ---- Stacks of the element walk ----
  element::ElementIdStack& element_id_stack() { return element_id_stack_; }
  element::RenderedViewStack& rendered_view_stack() { return rendered_view_stack_; }

  // Runs `f(const UniqueElementId&)` with `id` pushed on the element-id
  // stack: the unique id is the whole stack, `id` last. For code that needs
  // an identity no element carries; `f` must leave the stack as it found it.
  template <typename F>
  decltype(auto) with_unique_element_id(element::ElementId id, F&& f) {
    return element_id_stack_.with_id(std::move(id), [&]() -> decltype(auto) {
      const element::UniqueElementId unique_id = element_id_stack_.unique_element_id();
      return std::forward<F>(f)(unique_id);
    });
  }

  // ---- Views being rendered ----
  // Runs `f()` with `view` as the current view.
  template <typename F>
  decltype(auto) with_rendered_view(entity::EntityId view, F&& f) {
    return rendered_view_stack_.with_view(view, std::forward<F>(f));
  }
  // The innermost view being rendered; stops the program when there is none.
  entity::EntityId current_view() const;

  // ---- The draw around the elements ----
  // A draw starts: an autoscroll asked for before it is dropped.
  void begin_draw() { requested_autoscroll_.reset(); }
  // A draw's elements are done: the layout and the frame's line layouts are finished.
  void end_draw();
  // A deferred draw runs under the element ids (text styles) in force where it was deferred.
  void restore_element_id_stack(const element::ElementIdStack& stack) { element_id_stack_ = stack.clone(); }
  void restore_text_styles(std::vector<style::TextStyleRefinement> styles) { text_style_stack_ = std::move(styles); }
  // Empties the element-id and text-style stacks after the deferred draws.
  void clear_stacks();
  // Gives back to the atlas the image frames painted before whose image is gone,
  // once `scene` (the frame just drawn) no longer shows them.
  void release_gone_images(const scene::Scene& scene);

 private:
  // Runs its closure when the scope ends, also by an exception.
  template <typename G>
  struct ScopeExit {
    G g;
    ~ScopeExit() { g(); }
  };

  // The engine, which is out of the context while a root is solved.
  layout::LayoutEngine& layout_engine();

  geometry::Pixels rem_size_{16.0f};
  geometry::Size<geometry::Pixels> viewport_size_{};
  std::vector<style::TextStyleRefinement> text_style_stack_;
  element::ElementIdStack element_id_stack_;
  element::RenderedViewStack rendered_view_stack_;
  std::shared_ptr<text_system::WindowTextSystem> text_system_;
  std::shared_ptr<platform::PlatformAtlas> sprite_atlas_;
  // The image frames paint_image placed in the atlas; given back after a draw once their image is gone.
  ImageTiles image_tiles_;
  std::optional<geometry::Bounds<geometry::Pixels>> requested_autoscroll_;
  // Opens a scene layer over the visible part of `bounds`; false when none is visible.
  bool push_layer(const geometry::Bounds<geometry::Pixels>& bounds);
  void pop_layer();
  // The atlas tile of a glyph or an emoji, rasterised on a miss.
  xstd::Result<scene::AtlasTile> glyph_tile(const gplyph::RenderGlyphParams& params);

  Frame& next_frame_;
  const platform::PlatformWindow& native_;
  std::optional<layout::LayoutEngine> layout_engine_{std::in_place};
  util::SmallVec<geometry::Pixels, 8> rem_size_override_stack_;
  std::vector<geometry::Point<geometry::Pixels>> element_offset_stack_;
  std::vector<hitbox::ContentMask> content_mask_stack_;
  hitbox::HitboxId next_hitbox_id_ = 0;
  int hit_testing_suspended_ = 0;  // the depth of without_hit_testing
  float element_opacity_ = 1.0f;
  // The caches pushed by with_image_cache, which their callers hold.
  std::vector<const image::AnyImageCache*> image_cache_stack_;
};

}  // namespace zuda::window
