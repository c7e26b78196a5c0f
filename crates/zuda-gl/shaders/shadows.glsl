// Shadow: order 0, inset 1, blur_radius 2, element_bounds 3,
// element_corner_radii 7, bounds 11, corner_radii 15, content_mask 19,
// color 23. 27 words.
//
// The shadow rectangle (already moved by the offset and grown by the spread)
// blurred by a Gaussian whose standard deviation is half the blur radius:
// exact (erf) across x, sampled at a few points down y. An outer shadow is
// drawn around the element, out to three deviations, and never inside the
// element's own shape; an inset shadow is the shadow of the element's inside
// edge, drawn only inside the element. A blur of 0 is a hard edge.

const uint SHADOW_WORDS = 27u;
const float SHADOW_REACH = 3.0;  // in standard deviations

#ifdef VERTEX_STAGE
out vec2 position;
flat out vec4 color;
flat out uint inset;
flat out float sigma;
flat out vec4 shadow_bounds;
flat out vec4 shadow_corner_radii;
flat out vec4 element_bounds;
flat out vec4 element_corner_radii;

void shadow_vertex() {
  uint shadow = record_word(SHADOW_WORDS, gl_InstanceID);
  inset = read_uint(shadow + 1u);
  sigma = max(read_float(shadow + 2u), 0.0) * 0.5;
  Bounds element = read_bounds(shadow + 3u);
  Bounds shadow_box = read_bounds(shadow + 11u);
  Bounds drawn = element;
  if (inset == 0u) {
    float reach = SHADOW_REACH * sigma + 1.0;
    drawn = Bounds(shadow_box.origin - reach, shadow_box.size + 2.0 * reach);
  }
  position = place_unit_vertex(drawn);
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(shadow + 19u));
  color = hsla_to_rgba(read_vec4(shadow + 23u));
  shadow_bounds = bounds_vec4(shadow_box);
  shadow_corner_radii = read_vec4(shadow + 15u);
  element_bounds = bounds_vec4(element);
  element_corner_radii = read_vec4(shadow + 7u);
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 position;
flat in vec4 color;
flat in uint inset;
flat in float sigma;
flat in vec4 shadow_bounds;
flat in vec4 shadow_corner_radii;
flat in vec4 element_bounds;
flat in vec4 element_corner_radii;
out vec4 fragment_color;

const int SHADOW_SAMPLES = 4;

float gaussian(float x, float deviation) {
  return exp(-(x * x) / (2.0 * deviation * deviation)) / (2.5066282746310002 * deviation);
}

// An approximation of erf with an error below 5e-4.
vec2 erf(vec2 x) {
  vec2 s = sign(x);
  vec2 a = abs(x);
  vec2 r = 1.0 + (0.278393 + (0.230389 + 0.078108 * (a * a)) * a) * a;
  r *= r;
  return s - s / (r * r);
}

// The blurred box's row at height `y` (from its centre) integrated across x:
// the row's extent narrows where the corner of radius `radius` curves in.
float blur_along_x(float x, float y, float deviation, float radius, vec2 half_size) {
  float into_corner = min(half_size.y - radius - abs(y), 0.0);
  float curved = half_size.x - radius + sqrt(max(0.0, radius * radius - into_corner * into_corner));
  vec2 integral = 0.5 + 0.5 * erf((x + vec2(-curved, curved)) * (0.7071067811865476 / deviation));
  return integral.y - integral.x;
}

float blurred_box_coverage(vec2 at, Bounds box, vec4 radii, float deviation) {
  if (deviation <= 0.0) return coverage(rounded_box_distance(at, box, radii));
  vec2 half_size = box.size * 0.5;
  vec2 point = at - (box.origin + half_size);
  float radius = min(nearest_corner(at, box, radii), min(half_size.x, half_size.y));
  // Only the rows within reach of the point contribute.
  float low = point.y - half_size.y;
  float high = point.y + half_size.y;
  float start = clamp(-SHADOW_REACH * deviation, low, high);
  float end = clamp(SHADOW_REACH * deviation, low, high);
  float step_size = (end - start) / float(SHADOW_SAMPLES);
  float y = start + step_size * 0.5;
  float sum = 0.0;
  for (int i = 0; i < SHADOW_SAMPLES; ++i) {
    sum += blur_along_x(point.x, point.y - y, deviation, radius, half_size) * gaussian(y, deviation) * step_size;
    y += step_size;
  }
  return sum;
}

void shadow_fragment() {
  float element = coverage(rounded_box_distance(position, vec4_bounds(element_bounds), element_corner_radii));
  float shadow = blurred_box_coverage(position, vec4_bounds(shadow_bounds), shadow_corner_radii, sigma);
  float amount = inset == 0u ? shadow * (1.0 - element) : (1.0 - shadow) * element;
  fragment_color = vec4(color.rgb, color.a * clamp(amount, 0.0, 1.0));
}
#endif
