// Underline: order 0, pad 1, bounds 2, content_mask 6, color 10, thickness 14,
// wavy 15. 16 words.
//
// A straight underline is a bar of the thickness across the middle of its
// bounds. A wavy one is a sine wave stroked at the thickness, swinging
// between the top and the bottom of bounds three times as tall, one wave
// every two bounds heights, starting on the centre line at the left end.

const uint UNDERLINE_WORDS = 16u;

#ifdef VERTEX_STAGE
out vec2 position;
flat out vec4 color;
flat out vec4 bounds;
flat out float thickness;
flat out uint wavy;

void underline_vertex() {
  uint underline = record_word(UNDERLINE_WORDS, gl_InstanceID);
  uvec4 words0 = read_uvec4(underline);        // order, pad, bounds' origin
  uvec4 words4 = read_uvec4(underline + 4u);   // bounds' size, content mask's origin
  uvec4 words8 = read_uvec4(underline + 8u);   // content mask's size, colour's h and s
  uvec4 words12 = read_uvec4(underline + 12u); // colour's l and a, thickness, wavy
  Bounds line_bounds = Bounds(uintBitsToFloat(words0.zw), uintBitsToFloat(words4.xy));
  position = place_unit_vertex(line_bounds);
  gl_Position = to_device_position(position);
  clip_to(position, Bounds(uintBitsToFloat(words4.zw), uintBitsToFloat(words8.xy)));
  color = hsla_to_rgba(uintBitsToFloat(uvec4(words8.zw, words12.xy)));
  bounds = bounds_vec4(line_bounds);
  thickness = uintBitsToFloat(words12.z);
  wavy = words12.w;
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 position;
flat in vec4 color;
flat in vec4 bounds;
flat in float thickness;
flat in uint wavy;
out vec4 fragment_color;

void underline_fragment() {
  float half_thickness = thickness * 0.5;
  float center_y = bounds.y + bounds.w * 0.5;
  float distance;
  if (wavy == 0u) {
    distance = abs(position.y - center_y) - half_thickness;
  } else {
    float amplitude = max(bounds.w * 0.5 - half_thickness, 0.0);
    float frequency = 3.141592653589793 / max(bounds.w, 1e-6);  // one wave per two heights
    float x = position.x - bounds.x;
    float offset = position.y - (center_y - amplitude * sin(x * frequency));
    float slope = amplitude * frequency * cos(x * frequency);
    // Vertical distance to the curve over the curve's slope: its distance.
    distance = abs(offset) / sqrt(1.0 + slope * slope) - half_thickness;
  }
  fragment_color = vec4(color.rgb, color.a * coverage(distance));
}
#endif
