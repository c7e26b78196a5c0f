// Quad: order 0, border_style 1, bounds 2, content_mask 6, fill 10,
// border_color 45, corner_radii 49 (top left, top right, bottom right,
// bottom left), border_widths 53 (top, right, bottom, left). 57 words.
//
// A rounded box with four independent radii. The border runs inside the
// outer edge; its inner edge is the box inset by each side's width, with
// corners of the outer radius less the adjacent widths, so it follows the
// outer curve. The fill covers the whole box and the border is laid over it.
// Dashed borders alternate dashes and gaps along each side: dashes twice as
// long as the side is wide, gaps as long as it is wide, stretched so that
// every side starts and ends with a dash.
//
// Compiled with SOLID_FILL, for quads whose fill is one colour and whose
// border is not dashed: the fill's colour is read once per vertex, and the
// fill's gradient and pattern code and the dashes are left out of the
// fragment stage.

const uint QUAD_WORDS = 57u;
const uint BORDER_STYLE_DASHED = 1u;

#ifdef VERTEX_STAGE
out vec2 position;
flat out vec4 fill_color0;
#ifndef SOLID_FILL
flat out uvec4 fill_kinds;
flat out vec4 fill_params;
flat out vec4 fill_color1;
#endif
flat out vec4 border_color;
flat out uint border_style;
flat out vec4 bounds;
flat out vec4 corner_radii;
flat out vec4 border_widths;

void quad_vertex() {
  uint quad = record_word(QUAD_WORDS, gl_InstanceID);
  Bounds quad_bounds = read_bounds(quad + 2u);
  position = place_unit_vertex(quad_bounds);
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(quad + 6u));
#ifdef SOLID_FILL
  fill_color0 = read_fill_color(quad + 10u);
#else
  FillVaryings fill = read_fill(quad + 10u);
  fill_kinds = fill.kinds;
  fill_params = fill.params;
  fill_color0 = fill.color0;
  fill_color1 = fill.color1;
#endif
  border_color = hsla_to_rgba(read_vec4(quad + 45u));
  border_style = read_uint(quad + 1u);
  bounds = bounds_vec4(quad_bounds);
  corner_radii = read_vec4(quad + 49u);
  border_widths = read_vec4(quad + 53u);
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 position;
flat in vec4 fill_color0;
#ifndef SOLID_FILL
flat in uvec4 fill_kinds;
flat in vec4 fill_params;
flat in vec4 fill_color1;
#endif
flat in vec4 border_color;
flat in uint border_style;
flat in vec4 bounds;
flat in vec4 corner_radii;
flat in vec4 border_widths;
out vec4 fragment_color;

// Coverage of the dashes at `along` on a side `side_length` long: dashes of
// `dash_length` and gaps of `gap_length`, scaled so that a whole number of
// dashes fits with a dash at either end; `antialias` pixels soften each end.
float dash_alpha(float along, float side_length, float dash_length, float gap_length, float antialias) {
  float period = dash_length + gap_length;
  float dashes = max(1.0, floor((side_length + gap_length) / period + 0.5));
  float stretch = side_length / (dashes * dash_length + (dashes - 1.0) * gap_length);
  float phase = mod(along, period * stretch);
  float dash = dash_length * stretch;
  float into_dash = min(phase, dash - phase);  // negative in the gap
  if (phase > dash) into_dash = -min(phase - dash, period * stretch - phase);
  return clamp(into_dash / antialias + 0.5, 0.0, 1.0);
}

// How much of the border at `position` a dashed style keeps. Each point of
// the border belongs to the side it is deepest in, relative to that side's
// width; corners follow the side the point leans to.
float dashed_border_alpha(vec2 position, Bounds box, vec4 widths) {
  vec2 from_origin = position - box.origin;
  vec4 depth = vec4(from_origin.y, box.size.x - from_origin.x, box.size.y - from_origin.y, from_origin.x);
  vec4 relative = depth / max(widths, vec4(1e-6)) + step(widths, vec4(0.0)) * 1e9;  // sides without a border never win
  float least = min(min(relative.x, relative.y), min(relative.z, relative.w));
  if (least == relative.x) return dash_alpha(from_origin.x, box.size.x, 2.0 * widths.x, widths.x, 1.0);
  if (least == relative.y) return dash_alpha(from_origin.y, box.size.y, 2.0 * widths.y, widths.y, 1.0);
  if (least == relative.z) return dash_alpha(from_origin.x, box.size.x, 2.0 * widths.z, widths.z, 1.0);
  return dash_alpha(from_origin.y, box.size.y, 2.0 * widths.w, widths.w, 1.0);
}

// `background` premultiplied, `border` straight; the result straight.
vec4 quad_fragment_color(vec2 position, vec4 background, vec4 border, uint style, vec4 radii, vec4 widths,
                         Bounds box) {
  float outer_radius = nearest_corner(position, box, radii);
  float outer = coverage(corner_box_distance(position, box, vec2(outer_radius)));
  if (outer <= 0.0) return vec4(0.0);
  vec4 color = background;
  if (any(greaterThan(widths, vec4(0.0)))) {
    // top, right, bottom, left
    Bounds inner_box = Bounds(box.origin + widths.wx, max(box.size - widths.wx - widths.yz, vec2(0.0)));
    float inner_radius = nearest_corner(position, inner_box, radii);
    vec2 from_center = position - (inner_box.origin + inner_box.size * 0.5);
    vec2 adjacent = vec2(from_center.x < 0.0 ? widths.w : widths.y, from_center.y < 0.0 ? widths.x : widths.z);
    float inner = inner_box.size.x > 0.0 && inner_box.size.y > 0.0
                      ? coverage(corner_box_distance(position, inner_box, max(vec2(inner_radius) - adjacent, 0.0)))
                      : 0.0;
    float border_amount = 1.0 - inner;
#ifndef SOLID_FILL
    if (style == BORDER_STYLE_DASHED && border_amount > 0.0) {
      border_amount *= dashed_border_alpha(position, box, widths);
    }
#endif
    vec4 border_premultiplied = premultiplied(border) * border_amount;
    color = border_premultiplied + color * (1.0 - border_premultiplied.a);
  }
  return straight(color * outer);
}

void quad_fragment() {
  Bounds box = vec4_bounds(bounds);
#ifdef SOLID_FILL
  vec4 background = fill_color0;
#else
  vec4 background = fill_color(FillVaryings(fill_kinds, fill_params, fill_color0, fill_color1), position, box);
#endif
  fragment_color = quad_fragment_color(position, background, border_color, border_style, corner_radii,
                                       border_widths, box);
}
#endif
