// Underline: order 0, pad 1, bounds 2, content_mask 6, color 10, thickness 14,
// wavy 15. 16 words. Drawn as its rectangle in its colour.

const uint UNDERLINE_WORDS = 16u;

#ifdef VERTEX_STAGE
flat out vec4 color;

void underline_vertex() {
  uint underline = record_word(UNDERLINE_WORDS, gl_InstanceID);
  vec2 position = place_unit_vertex(read_bounds(underline + 2u));
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(underline + 6u));
  color = hsla_to_rgba(read_vec4(underline + 10u));
}
#endif

#ifdef FRAGMENT_STAGE
flat in vec4 color;
out vec4 fragment_color;

void underline_fragment() { fragment_color = color; }
#endif
