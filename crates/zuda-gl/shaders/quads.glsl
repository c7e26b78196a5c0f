// Quad: order 0, border_style 1, bounds 2, content_mask 6, fill 10 (fill_type
// 10, color 11, …), border_color 45, corner_radii 49, border_widths 53.
// 57 words. Drawn as a solid fill of the fill's colour.

const uint QUAD_WORDS = 57u;

#ifdef VERTEX_STAGE
flat out vec4 color;

void quad_vertex() {
  uint quad = record_word(QUAD_WORDS, gl_InstanceID);
  vec2 position = place_unit_vertex(read_bounds(quad + 2u));
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(quad + 6u));
  color = hsla_to_rgba(read_vec4(quad + 11u));
}
#endif

#ifdef FRAGMENT_STAGE
flat in vec4 color;
out vec4 fragment_color;

void quad_fragment() { fragment_color = color; }
#endif
