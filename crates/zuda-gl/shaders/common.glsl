// Shared by every program. Instance records are read word by word from the
// frame's instance buffer, bound as a texture buffer of 32-bit words; `base`
// is the first word of the draw's block. Record layouts are the scene's, in
// 4-byte words; the reading functions below take a record's first word.
//
// Records whose size is a multiple of four words start on a multiple of four
// (blocks start aligned), so they are read four words to a fetch from the
// same buffer bound a second time (`instance_vectors`): a software rasteriser
// compiles every fetch into per-vertex loads and bounds checks, and a record
// read word by word made most of its vertex stage's code.

uniform usamplerBuffer instances;
uniform usamplerBuffer instance_vectors;
uniform uint base;
uniform ivec2 viewport_size;

// Words `word` to `word` + 3; `word` a multiple of four.
uvec4 read_uvec4(uint word) { return texelFetch(instance_vectors, int(word / 4u)); }

uint read_uint(uint word) { return texelFetch(instances, int(word)).r; }
int read_int(uint word) { return int(read_uint(word)); }
float read_float(uint word) { return uintBitsToFloat(read_uint(word)); }
vec2 read_vec2(uint word) { return vec2(read_float(word), read_float(word + 1u)); }
vec4 read_vec4(uint word) {
  return vec4(read_float(word), read_float(word + 1u), read_float(word + 2u), read_float(word + 3u));
}

// Origin x, y, then width, height.
struct Bounds {
  vec2 origin;
  vec2 size;
};

Bounds read_bounds(uint word) { return Bounds(read_vec2(word), read_vec2(word + 2u)); }
vec4 bounds_vec4(Bounds bounds) { return vec4(bounds.origin, bounds.size); }
Bounds vec4_bounds(vec4 bounds) { return Bounds(bounds.xy, bounds.zw); }

// The first word of instance `instance`'s record of `words` words.
uint record_word(uint words, int instance) { return base + uint(instance) * words; }

// Hue, saturation, lightness and alpha, each 0 to 1, as straight RGBA.
vec4 hsla_to_rgba(vec4 hsla) {
  float h = hsla.x * 6.0;
  float s = hsla.y;
  float l = hsla.z;
  float c = (1.0 - abs(2.0 * l - 1.0)) * s;
  float x = c * (1.0 - abs(mod(h, 2.0) - 1.0));
  float m = l - c / 2.0;
  vec3 rgb;
  if (h < 1.0) rgb = vec3(c, x, 0.0);
  else if (h < 2.0) rgb = vec3(x, c, 0.0);
  else if (h < 3.0) rgb = vec3(0.0, c, x);
  else if (h < 4.0) rgb = vec3(0.0, x, c);
  else if (h < 5.0) rgb = vec3(x, 0.0, c);
  else rgb = vec3(c, 0.0, x);
  return vec4(rgb + m, hsla.w);
}

#ifdef VERTEX_STAGE
layout(location = 0) in vec2 unit_vertex;

// A point in scaled pixels, origin at the top left, as a clip-space position.
vec4 to_device_position(vec2 position) {
  vec2 ndc = position / vec2(viewport_size) * vec2(2.0, -2.0) + vec2(-1.0, 1.0);
  return vec4(ndc, 0.0, 1.0);
}

// The unit vertex placed over `bounds`.
vec2 place_unit_vertex(Bounds bounds) { return bounds.origin + unit_vertex * bounds.size; }

// Clips what is drawn at `position` to `mask` through the four clip distances.
void clip_to(vec2 position, Bounds mask) {
  gl_ClipDistance[0] = position.x - mask.origin.x;
  gl_ClipDistance[1] = mask.origin.x + mask.size.x - position.x;
  gl_ClipDistance[2] = position.y - mask.origin.y;
  gl_ClipDistance[3] = mask.origin.y + mask.size.y - position.y;
}
#endif

// ---- Colour ------------------------------------------------------------------
// Colours are sRGB-encoded and blended as stored. Gradients mix their stops
// premultiplied, in sRGB or in Oklab (`ColorSpace` code 1), so a transparent
// stop fades the other colour's alpha instead of darkening it.

const uint COLOR_SPACE_OKLAB = 1u;

vec4 premultiplied(vec4 color) { return vec4(color.rgb * color.a, color.a); }
vec4 straight(vec4 color) { return color.a > 0.0 ? vec4(color.rgb / color.a, color.a) : vec4(0.0); }

vec3 srgb_to_linear(vec3 srgb) {
  return mix(srgb / 12.92, pow((srgb + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), srgb));
}

vec3 linear_to_srgb(vec3 linear) {
  vec3 clamped = max(linear, 0.0);
  return mix(clamped * 12.92, 1.055 * pow(clamped, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), clamped));
}

vec3 linear_srgb_to_oklab(vec3 rgb) {
  vec3 lms = mat3(0.4122214708, 0.2119034982, 0.0883024619,  // columns
                  0.5363325363, 0.6806995451, 0.2817188376,
                  0.0514459929, 0.1073969566, 0.6299787005) * rgb;
  lms = sign(lms) * pow(abs(lms), vec3(1.0 / 3.0));
  return mat3(0.2104542553, 1.9779984951, 0.0259040371,
              0.7936177850, -2.4285922050, 0.7827717662,
              -0.0040720468, 0.4505937099, -0.8086757660) * lms;
}

vec3 oklab_to_linear_srgb(vec3 lab) {
  vec3 lms = mat3(1.0, 1.0, 1.0,
                  0.3963377774, -0.1055613458, -0.0894841775,
                  0.2158037573, -0.0638541728, -1.2914855480) * lab;
  lms = lms * lms * lms;
  return mat3(4.0767416621, -1.2684380046, -0.0041960863,
              -3.3077115913, 2.6097574011, -0.7034186147,
              0.2309699292, -0.3413193965, 1.7076147010) * lms;
}

// The two stops of a gradient, premultiplied, in the space they are mixed in.
struct GradientColors {
  vec4 color0;
  vec4 color1;
};

vec4 to_mixing_space(uint color_space, vec4 rgba) {
  if (color_space == COLOR_SPACE_OKLAB) rgba.rgb = linear_srgb_to_oklab(srgb_to_linear(rgba.rgb));
  return premultiplied(rgba);
}

GradientColors compute_gradient_color(uint color_space, vec4 hsla0, vec4 hsla1) {
  return GradientColors(to_mixing_space(color_space, hsla_to_rgba(hsla0)),
                        to_mixing_space(color_space, hsla_to_rgba(hsla1)));
}

// The colour at `t` between the stops at `position0` and `position1`,
// premultiplied sRGB. Before the first stop is its colour, past the last the
// other's; equal positions make a hard step.
vec4 gradient_color_at(float t, uint color_space, float position0, vec4 color0, float position1, vec4 color1) {
  float span = position1 - position0;
  float amount = span > 0.0 ? clamp((t - position0) / span, 0.0, 1.0) : step(position0, t);
  vec4 mixed = mix(color0, color1, amount);
  if (color_space == COLOR_SPACE_OKLAB && mixed.a > 0.0) {
    mixed.rgb = linear_to_srgb(oklab_to_linear_srgb(mixed.rgb / mixed.a)) * mixed.a;
  }
  return mixed;
}

// ---- Fills -------------------------------------------------------------------
// `Fill` record, from its first word: fill_type 0, color 1; linear_gradient
// 5 (angle 5, color_space 6, stops 7 and 12, each a position and an Hsla);
// radial_gradient 17 (color_space 17, stops 18 and 23, shape 28);
// slash_pattern 29 (color 29, height 33). 35 words.
//
// The vertex stage reads a fill once into `FillVaryings`, handed on flat; the
// fragment stage turns it into a colour at a position inside `bounds`.

const uint FILL_SOLID = 0u;
const uint FILL_LINEAR_GRADIENT = 1u;
const uint FILL_RADIAL_GRADIENT = 2u;
const uint FILL_SLASH_PATTERN = 3u;
const uint RADIAL_GRADIENT_CIRCLE = 1u;

struct FillVaryings {
  uvec4 kinds;   // fill type, colour space, radial shape
  vec4 params;   // linear angle, stop 0 and stop 1 positions, slash height
  vec4 color0;   // premultiplied: the solid or pattern colour, or stop 0 in its mixing space
  vec4 color1;   // stop 1
};

#ifdef VERTEX_STAGE
// A solid fill's colour, or a slash pattern's, premultiplied.
vec4 read_fill_color(uint fill) { return premultiplied(hsla_to_rgba(read_vec4(fill + 1u))); }

FillVaryings read_fill(uint fill) {
  uint fill_type = read_uint(fill);
  if (fill_type == FILL_LINEAR_GRADIENT || fill_type == FILL_RADIAL_GRADIENT) {
    bool linear = fill_type == FILL_LINEAR_GRADIENT;
    uint gradient = linear ? fill + 6u : fill + 17u;  // at its colour space
    uint color_space = read_uint(gradient);
    GradientColors colors =
        compute_gradient_color(color_space, read_vec4(gradient + 2u), read_vec4(gradient + 7u));
    return FillVaryings(uvec4(fill_type, color_space, linear ? 0u : read_uint(fill + 28u), 0u),
                        vec4(linear ? read_float(fill + 5u) : 0.0, read_float(gradient + 1u),
                             read_float(gradient + 6u), 0.0),
                        colors.color0, colors.color1);
  }
  return FillVaryings(uvec4(fill_type, 0u, 0u, 0u), vec4(0.0, 0.0, 0.0, read_float(fill + 33u)),
                      read_fill_color(fill), vec4(0.0));
}
#endif

// Linear gradients run along the angle's direction, 0° pointing up and 90°
// to the right, across the whole box: the gradient line passes through the
// centre and is as long as the box's extent along it, so the stops at 0 and 1
// land on the box's farthest corners (on its edges for multiples of 90°).
vec4 fragment_linear_gradient_color(vec2 position, float angle, uint color_space, Bounds bounds, float position0,
                                    vec4 color0, float position1, vec4 color1) {
  float radians = angle * 0.017453292519943295;
  vec2 direction = vec2(sin(radians), -cos(radians));
  float extent = abs(bounds.size.x * direction.x) + abs(bounds.size.y * direction.y);
  vec2 center = bounds.origin + bounds.size * 0.5;
  float t = extent > 0.0 ? 0.5 + dot(position - center, direction) / extent : 0.0;
  return gradient_color_at(t, color_space, position0, color0, position1, color1);
}

// Radial gradients grow from the centre: an ellipse reaches the middle of all
// four edges at 1, a circle the nearer pair of edges.
vec4 fragment_radial_gradient_color(vec2 position, uint color_space, Bounds bounds, uint shape, float position0,
                                    vec4 color0, float position1, vec4 color1) {
  vec2 radii = shape == RADIAL_GRADIENT_CIRCLE ? vec2(min(bounds.size.x, bounds.size.y) * 0.5) : bounds.size * 0.5;
  vec2 center = bounds.origin + bounds.size * 0.5;
  float t = length((position - center) / max(radii, vec2(1e-6)));
  return gradient_color_at(t, color_space, position0, color0, position1, color1);
}

// "/" stripes at 45°: down any column, a stripe `height` tall in the pattern
// colour, then a gap as tall, from the box's top left corner.
float slash_pattern_coverage(vec2 position, Bounds bounds, float height) {
  if (height <= 0.0) return 0.0;
  float along = position.x - bounds.origin.x + position.y - bounds.origin.y;
  float phase = mod(along, 2.0 * height);
  // Distances to the stripe's two edges, measured across the stripe.
  float inside = min(phase, height - phase) * 0.7071067811865476;
  float outside = min(phase - height, 2.0 * height - phase) * 0.7071067811865476;
  return phase < height ? clamp(0.5 + inside, 0.0, 1.0) : clamp(0.5 - outside, 0.0, 1.0);
}

// Premultiplied sRGB.
vec4 fill_color(FillVaryings fill, vec2 position, Bounds bounds) {
  uint fill_type = fill.kinds.x;
  if (fill_type == FILL_LINEAR_GRADIENT) {
    return fragment_linear_gradient_color(position, fill.params.x, fill.kinds.y, bounds, fill.params.y, fill.color0,
                                          fill.params.z, fill.color1);
  }
  if (fill_type == FILL_RADIAL_GRADIENT) {
    return fragment_radial_gradient_color(position, fill.kinds.y, bounds, fill.kinds.z, fill.params.y, fill.color0,
                                          fill.params.z, fill.color1);
  }
  if (fill_type == FILL_SLASH_PATTERN) return fill.color0 * slash_pattern_coverage(position, bounds, fill.params.w);
  return fill.color0;
}

// ---- Shapes ------------------------------------------------------------------
// Signed distances in scaled pixels, negative inside. Coverage is the
// distance turned into about one device pixel of antialiasing: a pixel whose
// centre lies on the edge is half covered.

float coverage(float distance) { return clamp(0.5 - distance, 0.0, 1.0); }

// The radius of the corner of `bounds` nearest `position`: corners are top
// left, top right, bottom right, bottom left (y points down).
float nearest_corner(vec2 position, Bounds bounds, vec4 corner_radii) {
  vec2 from_center = position - (bounds.origin + bounds.size * 0.5);
  if (from_center.y < 0.0) return from_center.x < 0.0 ? corner_radii.x : corner_radii.y;
  return from_center.x < 0.0 ? corner_radii.w : corner_radii.z;
}

// Distance to a box whose corner nearest `position` is an ellipse quadrant of
// radii `radii` (x and y); a zero radius on either axis makes it square.
// Radii beyond half the shorter side are taken as that half.
float corner_box_distance(vec2 position, Bounds bounds, vec2 radii) {
  vec2 half_size = bounds.size * 0.5;
  radii = min(radii, vec2(min(half_size.x, half_size.y)));  // a corner never reaches past the middle
  vec2 beyond = abs(position - (bounds.origin + half_size)) - half_size + radii;
  if (beyond.x > 0.0 && beyond.y > 0.0 && radii.x > 0.0 && radii.y > 0.0) {
    // An ellipse's distance, estimated from its implicit function and that
    // function's gradient; exact for circles.
    float k0 = length(beyond / radii);
    float k1 = length(beyond / (radii * radii));
    return k0 * (k0 - 1.0) / k1;
  }
  return max(beyond.x - radii.x, beyond.y - radii.y);
}

float rounded_box_distance(vec2 position, Bounds bounds, vec4 corner_radii) {
  return corner_box_distance(position, bounds, vec2(nearest_corner(position, bounds, corner_radii)));
}
