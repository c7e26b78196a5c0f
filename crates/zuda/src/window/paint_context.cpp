/*
 * Turns paint calls in logical pixels into scene primitives in scaled pixels, and collects
 * hitboxes and deferred draws for the frame being built. The paint operations follow one path:
 * multiply by the scale factor, attach the current content mask, apply the element opacity and
 * insert into the scene of next_frame_. Glyphs, SVGs and images first obtain a tile from the
 * sprite atlas, handing it a callback that makes the bitmap. Results depend on the mask, offset,
 * opacity and style stack in force at the call, so callers must set these up first. Layout
 * requests go to an engine that is cleared by end_draw.
 */
#include "zuda/window/paint_context.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "color/color.h"
#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/gplyph/render_glyph_params.h"
#include "zuda/image/render_image.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/platform/platform_window.h"
#include "zuda/scene/primitives.h"
#include "zuda/svg/svg_renderer.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/frame.h"

namespace zuda::window {
namespace {

using geometry::Bounds;
using geometry::DevicePixels;
using geometry::Pixels;
using geometry::Point;
using geometry::ScaledPixels;

scene::ContentMask scaled(const hitbox::ContentMask& mask, float scale_factor) {
  return scene::ContentMask{mask.bounds.scale(scale_factor)};
}

// Fades the solid colour, the stops of both gradients and the slash pattern alike, without asking
// which of them the fill uses. The parameter is a copy, so the caller's fill keeps its colours.
scene::Fill faded(scene::Fill fill, float fade) {
  fill.color = fill.color.fade(fade);
  for (auto& stop : fill.linear_gradient.color_stops) stop.color = stop.color.fade(fade);
  for (auto& stop : fill.radial_gradient.color_stops) stop.color = stop.color.fade(fade);
  fill.slash_pattern.color = fill.slash_pattern.color.fade(fade);
  return fill;
}

// One axis of a glyph origin placed to a quarter pixel: the whole pixel it
// is drawn from and the quarters (0 to 3) it is shifted by.
struct QuarterPixel {
  float base;
  std::uint8_t variant;
};

QuarterPixel quantise(float scaled) {
  const float snapped = std::round(scaled * 4.0f) * 0.25f;  // std::round: halves away from zero
  // Truncation goes towards zero, which matters for negative positions: -1.3 snaps to -1.25, its
  // base is -1 and its phase -1, which the clamp below turns into 0.
  const float base = std::trunc(snapped);
  // Saturating: left of 0 the phase is negative and the glyph is drawn from the whole pixel.
  const float variant = std::clamp((snapped - base) * 4.0f, 0.0f, 255.0f);
  return {base, static_cast<std::uint8_t>(variant)};
}

// The raster origin is an offset from the glyph origin, so the two are added. The size comes from
// the tile and not from the raster bounds, so one tile pixel covers one device pixel.
scene::ScaledBounds sprite_bounds(float x, float y, const Bounds<DevicePixels>& raster_bounds,
                                  const scene::AtlasTile& tile) {
  return {{ScaledPixels(x) + ScaledPixels(raster_bounds.origin.x), ScaledPixels(y) + ScaledPixels(raster_bounds.origin.y)},
          {ScaledPixels(tile.bounds.size.width), ScaledPixels(tile.bounds.size.height)}};
}

// A raster side: rounded up, saturating, not-a-number as 0.
DevicePixels raster_side(float scaled) {
  // Must come first: comparisons with not-a-number are false, so it would slip past both limits
  // below and reach the cast, where the result is undefined.
  if (std::isnan(scaled)) return DevicePixels(0);
  const float side = std::ceil(scaled);
  // As a float this limit is 2147483648, one more than an int32 can hold, so the test needs >= and
  // not >. The next smaller float, 2147483520, still fits and takes the normal path.
  if (side >= 2147483647.0f) return DevicePixels(2147483647);
  if (side <= -2147483648.0f) return DevicePixels(-2147483647 - 1);
  return DevicePixels(static_cast<std::int32_t>(side));
}

}  // namespace

PaintContext::PaintContext(Frame& next_frame, const platform::PlatformWindow& native,
                           std::shared_ptr<text_system::WindowTextSystem> text_system,
                           std::shared_ptr<platform::PlatformAtlas> sprite_atlas,
                           geometry::Size<geometry::Pixels> viewport_size)
    : viewport_size_(viewport_size),
      text_system_(std::move(text_system)),
      sprite_atlas_(std::move(sprite_atlas)),
      next_frame_(next_frame),
      native_(native) {}

// Asked of the platform window at each call. The paint operations read it once into s, so that all
// parts of a primitive are scaled by the same factor.
float PaintContext::scale_factor() const { return native_.scale_factor(); }

//-----------------------------------------------------------------------------
// Layout
//-----------------------------------------------------------------------------

layout::LayoutEngine& PaintContext::layout_engine() {
  // Absent only while a root is solved: a measure closure asked for layout.
  if (!layout_engine_) xlog::fatal("called `Option::unwrap()` on a `None` value");
  return *layout_engine_;
}

// The ids are copied into a buffer kept by the app, which saves an allocation once it has grown.
// Each call overwrites it, so children must not point into that buffer.
layout::LayoutId PaintContext::request_layout(const style::Style& style, std::span<const layout::LayoutId> children,
                                              app::App& app) {
  std::vector<layout::LayoutId>& buffer = app.layout_id_buffer();
  buffer.assign(children.begin(), children.end());
  return layout_engine().request_layout(style, rem_size(), scale_factor(), buffer);
}

layout::LayoutId PaintContext::request_layout(const style::Style& style, std::optional<layout::LayoutId> child,
                                              app::App& app) {
  // The span points at the value inside the child parameter, which lives until this call returns;
  // no child gives an empty span.
  return request_layout(style, child ? std::span<const layout::LayoutId>(&*child, 1) : std::span<const layout::LayoutId>(),
                        app);
}

// The measure closure is moved into the engine. The engine is out of reach while a root is solved,
// so the closure must not request layout or read layout bounds through this context:
// layout_engine() would stop the program.
layout::LayoutId PaintContext::request_measured_layout(const style::Style& style, layout::MeasureFunction measure) {
  return layout_engine().request_measured_layout(style, rem_size(), scale_factor(), std::move(measure));
}


// The engine knows nothing of the current element offset, so it is added here, and the answer
// holds only for the offset in force at the call. An engine origin of (10, 20) with an offset of
// (0, -30) gives (10, -10). The size is left alone.
geometry::Bounds<geometry::Pixels> PaintContext::layout_bounds(layout::LayoutId id) {
  geometry::Bounds<geometry::Pixels> bounds = layout_engine().layout_bounds(id, scale_factor());
  const geometry::Point<geometry::Pixels> offset = element_offset();
  bounds.origin = {bounds.origin.x + offset.x, bounds.origin.y + offset.y};
  return bounds;
}

//-----------------------------------------------------------------------------
// Content masks, hitboxes and layers
//-----------------------------------------------------------------------------

hitbox::Hitbox PaintContext::insert_hitbox(const Bounds<Pixels>& bounds, hitbox::HitboxBehavior behavior,
                                           const element::UniqueElementId* inserted_by) {
  // The id is used up even when hit testing is suspended. The caller then still gets a complete
  // hitbox with its own id, but the frame does not list it.
  const hitbox::Hitbox hitbox{next_hitbox_id_++, bounds, content_mask(), behavior};
  if (hit_testing_suspended_ > 0) return hitbox;
  next_frame_.hitboxes.push_back(hitbox);
  // hitboxes and hitbox_inserters are parallel: the entries pushed together belong to the same
  // hitbox, so neither push may be skipped. A default id fills the place when no inserter is
  // given.
  next_frame_.hitbox_inserters.push_back(inserted_by ? *inserted_by : element::UniqueElementId());
  return hitbox;
}

// Opens a layer for the part of the bounds inside the current content mask. False means that
// nothing was left to draw in and no layer was opened, so pop_layer must be called only after a
// true result, or it would end some other layer.
bool PaintContext::push_layer(const Bounds<Pixels>& bounds) {
  const hitbox::ContentMask clipped = hitbox::ContentMask{bounds}.intersect(content_mask());
  if (!(clipped.bounds.size.width > geometry::px_0() && clipped.bounds.size.height > geometry::px_0())) return false;
  next_frame_.scene.push_layer(clipped.bounds.scale(scale_factor()));
  return true;
}

void PaintContext::pop_layer() { next_frame_.scene.end_layer(); }

void PaintContext::mark_scrolled(std::uint64_t id, const Bounds<Pixels>& clip, geometry::Point<Pixels> offset) {
  // The clip is cut to the current mask before scaling. Unlike in push_layer, an empty result is
  // still handed to the scene.
  const hitbox::ContentMask clipped = hitbox::ContentMask{clip}.intersect(content_mask());
  const float scale = scale_factor();
  next_frame_.scene.mark_scrolled(
      {id, clipped.bounds.scale(scale), {offset.x.scale(scale), offset.y.scale(scale)}});
}

//-----------------------------------------------------------------------------
// Text
//-----------------------------------------------------------------------------

style::TextStyle PaintContext::text_style() const {
  style::TextStyle style;
  // Refinements are applied from the bottom of the stack to the top, so an inner element's style
  // is laid over that of the elements around it. With an empty stack the default style comes back.
  for (const style::TextStyleRefinement& refinement : text_style_stack_) style.refine(refinement);
  return style;
}

// Each call merges the whole style stack again, so code that needs the value for many lines does
// better to keep it.
Pixels PaintContext::line_height() const { return text_style().line_height_in_pixels(rem_size()); }

// The cache belongs to the window's text system, not to the frame; end_draw tells it when a frame
// is over.
line::LineBoxStateCache& PaintContext::line_box_state_cache() const { return text_system_->line_box_state_cache(); }

//-----------------------------------------------------------------------------
// Paint operations
//-----------------------------------------------------------------------------

void PaintContext::paint_quad(const QuadParams& quad) {
  const float s = scale_factor();
  const float fade = color::fade_factor_from_opacity(element_opacity_);
  scene::Quad primitive;
  primitive.border_style = static_cast<std::uint32_t>(quad.border_style);
  primitive.bounds = quad.bounds.scale(s);
  primitive.content_mask = scaled(content_mask(), s);
  // The border colour is not part of the fill, so background and border are faded separately by
  // the same factor.
  primitive.fill = faded(quad.background, fade);
  primitive.border_color = quad.border_color.fade(fade);
  primitive.corner_radii = quad.corner_radii.scale(s);
  primitive.border_widths = quad.border_widths.scale(s);
  next_frame_.scene.insert_primitive(primitive);
}

// Inserts one primitive per shadow, so an empty list paints nothing. The list is walked from its
// end, which puts the first shadow in last, in keeping with CSS, where the first one listed lies
// on top.
void PaintContext::paint_shadows(const Bounds<Pixels>& bounds, const geometry::Corners<Pixels>& corner_radii,
                           std::span<const style::BoxShadow> shadows) {
  const float s = scale_factor();
  const scene::ContentMask mask = scaled(content_mask(), s);
  const float fade = color::fade_factor_from_opacity(element_opacity_);
  for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
    const style::BoxShadow& shadow = *it;
    // The offset moves the shadow only; the element's own bounds are passed on unmoved further
    // down.
    Bounds<Pixels> shadow_bounds{{bounds.origin.x + shadow.offset.x, bounds.origin.y + shadow.offset.y}, bounds.size};
    geometry::Corners<Pixels> shadow_radii = corner_radii;
    if (shadow.spread_radius.value != 0.0f) {
      // Spread grows an outer shadow and shrinks an inset one. A spread of 4 on bounds at (10, 10)
      // sized 100 by 50 gives (6, 6) and 108 by 58; for an inset shadow it gives (14, 14) and 92
      // by 42. The size changes by d twice because both sides move.
      const Pixels d = shadow.inset ? -shadow.spread_radius : shadow.spread_radius;
      shadow_bounds.origin = {shadow_bounds.origin.x - d, shadow_bounds.origin.y - d};
      shadow_bounds.size = {shadow_bounds.size.width + d + d, shadow_bounds.size.height + d + d};
      // Radii follow the edges but stop at 0: a radius of 3 with d at -5 would be -2 and becomes a
      // square corner.
      const auto grown = [d](Pixels radius) { return std::max(radius + d, geometry::px_0()); };
      shadow_radii = {grown(corner_radii.top_left), grown(corner_radii.top_right), grown(corner_radii.bottom_right),
                      grown(corner_radii.bottom_left)};
    }
    scene::Shadow primitive;
    primitive.inset = shadow.inset ? 1 : 0;
    primitive.blur_radius = shadow.blur_radius.scale(s);
    // The element's bounds and radii travel beside those of the shadow, without offset or spread,
    // so the scene has both outlines to work with.
    primitive.element_bounds = bounds.scale(s);
    primitive.element_corner_radii = corner_radii.scale(s);
    primitive.bounds = shadow_bounds.scale(s);
    primitive.corner_radii = shadow_radii.scale(s);
    primitive.content_mask = mask;
    primitive.color = shadow.color.fade(fade);
    next_frame_.scene.insert_primitive(primitive);
  }
}

void PaintContext::paint_underline(Point<Pixels> origin, Pixels width, const style::UnderlineStyle& style) {
  const float s = scale_factor();
  // A wavy line needs room above and below its stroke: a thickness of 2 gives bounds 6 high, while
  // the thickness stored in the primitive stays 2 before scaling.
  const Pixels height = style.wavy ? style.thickness * 3 : style.thickness;
  scene::Underline primitive;
  primitive.bounds = Bounds<Pixels>{origin, {width, height}}.scale(s);
  primitive.content_mask = scaled(content_mask(), s);
  // A style without a colour falls back to the default Hsla, not to the text colour. A caller that
  // wants the text colour has to put it into the style first.
  primitive.color = style.color.value_or(color::Hsla{}).fade(color::fade_factor_from_opacity(element_opacity_));
  primitive.thickness = style.thickness.scale(s);
  primitive.wavy = style.wavy ? 1 : 0;
  next_frame_.scene.insert_primitive(primitive);
}

void PaintContext::paint_strikethrough(Point<Pixels> origin, Pixels width, const style::StrikethroughStyle& style) {
  const float s = scale_factor();
  // A strikethrough is drawn as a straight underline; the caller's origin alone decides at what
  // height it crosses the text.
  scene::Underline primitive;
  primitive.bounds = Bounds<Pixels>{origin, {width, style.thickness}}.scale(s);
  primitive.content_mask = scaled(content_mask(), s);
  primitive.color = style.color.value_or(color::Hsla{}).fade(color::fade_factor_from_opacity(element_opacity_));
  primitive.thickness = style.thickness.scale(s);
  primitive.wavy = 0;
  next_frame_.scene.insert_primitive(primitive);
}

// Gives the atlas tile for a glyph, rasterizing it inside the callback. XTRY there leaves only the
// callback, so a failure comes back through the atlas as the error in tile and is then passed to
// the caller.
xstd::Result<scene::AtlasTile> PaintContext::glyph_tile(const gplyph::RenderGlyphParams& params) {
  text_system::TextSystem& text_system = text_system_->text_system();
  auto tile = sprite_atlas_->get_or_insert_with(params, [&]() -> platform::PlatformAtlas::BuildResult {
    Bounds<DevicePixels> raster_bounds = XTRY(text_system.raster_bounds(params));
    platform::AtlasBitmap bitmap =
        XTRY(text_system.platform_text_system()->rasterize_glyph(params, raster_bounds));
    return std::optional<platform::AtlasBitmap>(std::move(bitmap));
  });
  if (!tile) return std::unexpected(std::move(tile.error()));
  // The result has two layers: the outer one holds an error, the inner one may be empty. The
  // callback yields either an error or a bitmap, so an empty inner layer breaks the contract with
  // the atlas, and the return below could not read it.
  if (!*tile) xlog::fatal("Callback above only errors or returns Some");
  return **tile;
}

xstd::Result<void> PaintContext::paint_glyph(Point<Pixels> origin, font::FontId font_id, gplyph::GlyphId glyph_id,
                                       Pixels font_size, color::Hsla color) {
  const float s = scale_factor();
  const Point<ScaledPixels> scaled_origin = origin.scale(s);
  // The origin is scaled before it is split, since the quarters are those of a device pixel. An x
  // of 10.3 at scale 2 is 20.6, which snaps to 20.5: the sprite is placed from pixel 20 and the
  // raster is made with variant 2.
  const QuarterPixel x = quantise(scaled_origin.x.value);
  const QuarterPixel y = quantise(scaled_origin.y.value);
  const gplyph::RenderGlyphParams params{font_id, glyph_id, font_size, {x.variant, y.variant}, s, false};
  const Bounds<DevicePixels> raster_bounds = XTRY(text_system_->text_system().raster_bounds(params));
  // A glyph without ink, such as a space, is a success with nothing to draw. Returning here keeps
  // zero-sized bitmaps away from the rasterizer and the atlas.
  if (raster_bounds.size.width.is_zero() || raster_bounds.size.height.is_zero()) return {};
  const scene::AtlasTile tile = XTRY(glyph_tile(params));
  scene::MonochromeSprite sprite;
  // Uses the whole-pixel base only. The quarters are already in the raster through params, so
  // adding them here would shift the glyph twice.
  sprite.bounds = sprite_bounds(x.base, y.base, raster_bounds, tile);
  sprite.content_mask = scaled(content_mask(), s);
  sprite.color = color.fade(color::fade_factor_from_opacity(element_opacity_));
  sprite.tile = tile;
  next_frame_.scene.insert_primitive(sprite);
  return {};
}

xstd::Result<void> PaintContext::paint_emoji(Point<Pixels> origin, font::FontId font_id, gplyph::GlyphId glyph_id,
                                       Pixels font_size) {
  const float s = scale_factor();
  const Point<ScaledPixels> scaled_origin = origin.scale(s);
  // Emoji get no quarter-pixel variants: the shift is fixed at 0, so one raster serves every
  // position. The origin is floored to match, so 20.9 is drawn from 20.
  const gplyph::RenderGlyphParams params{font_id, glyph_id, font_size, {0, 0}, s, true};
  const Bounds<DevicePixels> raster_bounds = XTRY(text_system_->text_system().raster_bounds(params));
  if (raster_bounds.size.width.is_zero() || raster_bounds.size.height.is_zero()) return {};
  const scene::AtlasTile tile = XTRY(glyph_tile(params));
  scene::PolychromeSprite sprite;
  sprite.grayscale = false;
  sprite.opacity = element_opacity_;  // unclamped: the shader takes it as it is
  sprite.bounds =
      sprite_bounds(std::floor(scaled_origin.x.value), std::floor(scaled_origin.y.value), raster_bounds, tile);
  sprite.content_mask = scaled(content_mask(), s);
  sprite.tile = tile;
  next_frame_.scene.insert_primitive(sprite);
  return {};
}

// Paints an SVG in a single colour, using the rendered alpha as a mask. Errors from rendering and
// a path without an asset both come back as a failed result, and then nothing is inserted.
xstd::Result<void> PaintContext::paint_svg(const Bounds<Pixels>& bounds, xstd::SharedString path,
                                     scene::Transformation transformation, color::Hsla color, app::App& app) {
  const float s = scale_factor();
  const scene::ScaledBounds scaled_bounds = bounds.scale(s);
  const float x = scaled_bounds.origin.x.value;
  const float y = scaled_bounds.origin.y.value;
  const float w = scaled_bounds.size.width.value;
  const float h = scaled_bounds.size.height.value;
  // Rasterised at twice the device size.
  const platform::SvgRasterParams params{std::move(path), {raster_side(2.0f * w), raster_side(2.0f * h)}};
  const std::shared_ptr<const svg::SvgRenderer>& renderer = app.svg_renderer();
  auto tile = sprite_atlas_->get_or_insert_with(params, [&]() -> platform::PlatformAtlas::BuildResult {
    std::optional<svg::SvgMask> mask = XTRY(renderer->render(params));
    // An empty result is no error to the atlas; it comes back as an empty inner layer and is
    // turned into the failure with the path below. In glyph_tile the same state is fatal.
    if (!mask) return std::nullopt;
    return std::optional<platform::AtlasBitmap>(platform::AtlasBitmap{mask->size, std::move(mask->alpha)});
  });
  if (!tile) return std::unexpected(std::move(tile.error()));
  if (!*tile) return xstd::fail("no SVG asset at {}", params.path.view());

  // The size the tile really has is used, not the one asked for. The tile is at double size, so
  // half of it is the drawn width and a quarter is the distance from centre to edge. With x 100, w
  // 15.25 and a tile 31 wide, the left edge is 100 + 7.625 - 7.75 = 99.875, rounded to 100, and
  // the width is 15.5, rounded up to 16.
  const float tile_width = static_cast<float>((*tile)->bounds.size.width.value);
  const float tile_height = static_cast<float>((*tile)->bounds.size.height.value);
  scene::MonochromeSprite sprite;
  // Centred on the bounds, on whole device pixels (std::round: halves away from zero).
  sprite.bounds = {{ScaledPixels(std::round(x + w / 2.0f - tile_width / 4.0f)),
                    ScaledPixels(std::round(y + h / 2.0f - tile_height / 4.0f))},
                   {ScaledPixels(std::ceil(tile_width / 2.0f)), ScaledPixels(std::ceil(tile_height / 2.0f))}};
  sprite.content_mask = scaled(content_mask(), s);
  sprite.color = color.fade(color::fade_factor_from_opacity(element_opacity_));
  sprite.tile = **tile;
  // Passed on as given: it is not multiplied by s, unlike the bounds.
  sprite.transformation = transformation;
  next_frame_.scene.insert_primitive(sprite);
  return {};
}

xstd::Result<void> PaintContext::paint_image(const Bounds<Pixels>& bounds, const geometry::Corners<Pixels>& corner_radii,
                                       const image::RenderImage& image, std::size_t frame_index, bool grayscale) {
  const float s = scale_factor();
  const scene::ScaledBounds scaled_bounds = bounds.scale(s);
  // The key is image id plus frame index, so each frame of an animated image has its own tile.
  // Neither size nor scale is in it: the bitmap is stored at its own size whatever the bounds.
  const platform::ImageRasterParams params{image.id(), frame_index};
  auto tile = sprite_atlas_->get_or_insert_with(params, [&]() -> platform::PlatformAtlas::BuildResult {
    const image::Frame& frame = image.frame(frame_index);  // past the frames: stops
    // The frame's bytes, not copied.
    return std::optional<platform::AtlasBitmap>(platform::AtlasBitmap{
        {DevicePixels(static_cast<std::int32_t>(frame.width)), DevicePixels(static_cast<std::int32_t>(frame.height))},
        std::span<const std::uint8_t>(frame.bgra)});
  });
  if (!tile) return std::unexpected(std::move(tile.error()));
  if (!*tile) xlog::fatal("Callback above only returns Some");
  // Noted only once a tile exists. release_gone_images later works from this record.
  image_tiles_.painted(image, frame_index);

  scene::PolychromeSprite sprite;
  sprite.grayscale = grayscale;
  sprite.opacity = element_opacity_;  // unclamped: the shader takes it as it is
  // Position is rounded down and size up, each on its own. An x of 10.6 with a width of 20.2
  // becomes 10 and 21, ending at 31 where the exact edge is 30.8.
  sprite.bounds = {{ScaledPixels(std::floor(scaled_bounds.origin.x.value)),
                    ScaledPixels(std::floor(scaled_bounds.origin.y.value))},
                   {ScaledPixels(std::ceil(scaled_bounds.size.width.value)),
                    ScaledPixels(std::ceil(scaled_bounds.size.height.value))}};
  sprite.content_mask = scaled(content_mask(), s);
  sprite.corner_radii = corner_radii.scale(s);
  sprite.tile = **tile;
  next_frame_.scene.insert_primitive(sprite);
  return {};
}

// Stores an element to be drawn later in the frame, with the surroundings it had here. The id
// stack and text styles are copied because the live ones will have changed by then. It must be
// called while a dispatch node is active and a view is being rendered; without either the program
// stops.
void PaintContext::defer_draw(element::AnyElement element, Point<Pixels> absolute_offset, std::size_t priority) {
  const std::optional<dispatch::NodeIndex> parent = next_frame_.dispatch_tree.active_node();
  const std::optional<entity::EntityId> view = rendered_view_stack_.current();
  if (!parent || !view) xlog::fatal("called `Option::unwrap()` on a `None` value");
  next_frame_.deferred_draws.push_back(DeferredDraw{
      .element_id_stack = element_id_stack_.clone(),
      .text_styles = text_style_stack_,
      .element = std::move(element),
      .current_view = *view,
      .priority = priority,
      .parent_node = *parent,
      .absolute_offset = absolute_offset,
  });
}

// Closes the frame for layout and text. The engine must be back in place, so this cannot run while
// a root is being solved, and layout ids from the finished frame must not be used afterwards.
void PaintContext::end_draw() {
  layout_engine().clear();
  text_system_->line_box_state_cache().finish_frame();
}

// Empties the id and text style stacks only; the rendered view stack is left as it is.
void PaintContext::clear_stacks() {
  element_id_stack_ = {};
  text_style_stack_.clear();
}

void PaintContext::release_gone_images(const scene::Scene& scene) { image_tiles_.release_gone(*sprite_atlas_, scene); }

entity::EntityId PaintContext::current_view() const {
  const std::optional<entity::EntityId> view = rendered_view_stack_.current();
  // Asking is valid only while a view is being rendered; there is no fallback view.
  if (!view) xlog::fatal("called `Option::unwrap()` on a `None` value");
  return *view;
}

}  // namespace zuda::window
