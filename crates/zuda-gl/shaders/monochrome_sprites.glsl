// MonochromeSprite: order 0, pad 1, bounds 2, content_mask 6, color 10, tile 14
// (texture index 14, kind 15, tile id 16, padding 17, bounds 18 as integers),
// transformation 22 (rotation_scale row by row, then translation). 28 words.
//
// The tile's coverage (A8) tints the colour. The transformation maps the
// sprite's quad into the window, x' = rotation_scale · x + translation; the
// content mask clips in window coordinates, after the transformation.

const uint MONOCHROME_SPRITE_WORDS = 28u;

uniform ivec2 atlas_size;
uniform sampler2D atlas_texture;

#ifdef VERTEX_STAGE
out vec2 tile_position;
flat out vec4 color;

void monochrome_sprite_vertex() {
  uint sprite = record_word(MONOCHROME_SPRITE_WORDS, gl_InstanceID);
  uvec4 words0 = read_uvec4(sprite);         // order, pad, bounds' origin
  uvec4 words4 = read_uvec4(sprite + 4u);    // bounds' size, content mask's origin
  uvec4 words8 = read_uvec4(sprite + 8u);    // content mask's size, colour's h and s
  uvec4 words12 = read_uvec4(sprite + 12u);  // colour's l and a, texture index, kind
  uvec4 words16 = read_uvec4(sprite + 16u);  // tile id, padding, tile bounds' origin
  uvec4 words20 = read_uvec4(sprite + 20u);  // tile bounds' size, rotation_scale's first row
  uvec4 words24 = read_uvec4(sprite + 24u);  // rotation_scale's second row, translation
  vec4 rotation_scale = uintBitsToFloat(uvec4(words20.zw, words24.xy));
  // GLSL matrices are built column by column.
  mat2 matrix = mat2(rotation_scale.x, rotation_scale.z, rotation_scale.y, rotation_scale.w);
  Bounds sprite_bounds = Bounds(uintBitsToFloat(words0.zw), uintBitsToFloat(words4.xy));
  vec2 position = matrix * place_unit_vertex(sprite_bounds) + uintBitsToFloat(words24.zw);
  gl_Position = to_device_position(position);
  clip_to(position, Bounds(uintBitsToFloat(words4.zw), uintBitsToFloat(words8.xy)));
  vec2 tile_origin = vec2(ivec2(words16.zw));
  vec2 tile_size = vec2(ivec2(words20.xy));
  tile_position = (tile_origin + unit_vertex * tile_size) / vec2(atlas_size);
  color = hsla_to_rgba(uintBitsToFloat(uvec4(words8.zw, words12.xy)));
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 tile_position;
flat in vec4 color;
out vec4 fragment_color;

void monochrome_sprite_fragment() {
  float alpha = texture(atlas_texture, tile_position).r;
  fragment_color = vec4(color.rgb, color.a * alpha);
}
#endif
