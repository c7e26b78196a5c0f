// SurfaceBounds: bounds 0, content_mask 4. 8 words. Full-range Y'CbCr from a
// luma texture (R8) and a chroma texture (RG8, Cb and Cr), as RGB.

const uint SURFACE_WORDS = 8u;

uniform ivec2 texture_size;
uniform sampler2D y_texture;
uniform sampler2D cb_cr_texture;

#ifdef VERTEX_STAGE
out vec2 texture_position;

void surface_vertex() {
  uint surface = record_word(SURFACE_WORDS, gl_InstanceID);
  vec2 position = place_unit_vertex(read_bounds(surface));
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(surface + 4u));
  texture_position = unit_vertex;
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 texture_position;
out vec4 fragment_color;

void surface_fragment() {
  float y = texture(y_texture, texture_position).r;
  vec2 cb_cr = texture(cb_cr_texture, texture_position).rg - vec2(0.5);
  vec3 rgb = vec3(y + 1.402 * cb_cr.y, y - 0.344136 * cb_cr.x - 0.714136 * cb_cr.y, y + 1.772 * cb_cr.x);
  fragment_color = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
#endif
