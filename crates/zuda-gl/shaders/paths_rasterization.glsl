// PathRasterizationVertex: xy_position 0, st_position 2, fill 4 (fill_type 4,
// color 5, …), bounds 39. 43 words; one per vertex, not instanced. Draws the
// path's triangles into the intermediate target in premultiplied colour,
// clipped to the path's clipped bounds.

const uint PATH_VERTEX_WORDS = 43u;

#ifdef VERTEX_STAGE
flat out vec4 color;

void path_rasterization_vertex() {
  uint vertex = record_word(PATH_VERTEX_WORDS, gl_VertexID);
  vec2 position = read_vec2(vertex);
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(vertex + 39u));
  color = hsla_to_rgba(read_vec4(vertex + 5u));
}
#endif

#ifdef FRAGMENT_STAGE
flat in vec4 color;
out vec4 fragment_color;

void path_rasterization_fragment() { fragment_color = vec4(color.rgb * color.a, color.a); }
#endif
