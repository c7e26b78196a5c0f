// Shadow: order 0, inset 1, blur_radius 2, element_bounds 3,
// element_corner_radii 7, bounds 11, corner_radii 15, content_mask 19,
// color 23. 27 words. Drawn as its rectangle in its colour.

const uint SHADOW_WORDS = 27u;

#ifdef VERTEX_STAGE
flat out vec4 color;

void shadow_vertex() {
  uint shadow = record_word(SHADOW_WORDS, gl_InstanceID);
  vec2 position = place_unit_vertex(read_bounds(shadow + 11u));
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(shadow + 19u));
  color = hsla_to_rgba(read_vec4(shadow + 23u));
}
#endif

#ifdef FRAGMENT_STAGE
flat in vec4 color;
out vec4 fragment_color;

void shadow_fragment() { fragment_color = color; }
#endif
