// PathRasterizationVertex: xy_position 0, st_position 2, fill 4, bounds 39
// (the path's clipped bounds). 43 words; one per vertex, not instanced.
//
// Draws the path's triangles into the intermediate target, premultiplied.
// Curve triangles carry curve coordinates (s, t): the inside of the curve is
// where s² − t < 0, antialiased over about a pixel through the function's
// screen-space gradient; plain triangles carry (0, 1) and are wholly inside.
// Gradients and patterns span the clipped bounds.

const uint PATH_VERTEX_WORDS = 43u;

#ifdef VERTEX_STAGE
out vec2 position;
out vec2 st_position;
flat out uvec4 fill_kinds;
flat out vec4 fill_params;
flat out vec4 fill_color0;
flat out vec4 fill_color1;
flat out vec4 bounds;

void path_rasterization_vertex() {
  uint vertex = record_word(PATH_VERTEX_WORDS, gl_VertexID);
  position = read_vec2(vertex);
  gl_Position = to_device_position(position);
  Bounds clipped = read_bounds(vertex + 39u);
  clip_to(position, clipped);
  st_position = read_vec2(vertex + 2u);
  FillVaryings fill = read_fill(vertex + 4u);
  fill_kinds = fill.kinds;
  fill_params = fill.params;
  fill_color0 = fill.color0;
  fill_color1 = fill.color1;
  bounds = bounds_vec4(clipped);
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 position;
in vec2 st_position;
flat in uvec4 fill_kinds;
flat in vec4 fill_params;
flat in vec4 fill_color0;
flat in vec4 fill_color1;
flat in vec4 bounds;
out vec4 fragment_color;

float curve_coverage(vec2 st) {
  float f = st.x * st.x - st.y;
  vec2 gradient = vec2(2.0 * st.x * dFdx(st.x) - dFdx(st.y), 2.0 * st.x * dFdy(st.x) - dFdy(st.y));
  float gradient_length = length(gradient);
  if (gradient_length < 1e-6) return f < 0.0 ? 1.0 : 0.0;
  return coverage(f / gradient_length);
}

void path_rasterization_fragment() {
  vec4 color = fill_color(FillVaryings(fill_kinds, fill_params, fill_color0, fill_color1), position,
                          vec4_bounds(bounds));
  fragment_color = color * curve_coverage(st_position);
}
#endif
