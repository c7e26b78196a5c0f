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
  vec4 rotation_scale = read_vec4(sprite + 22u);
  // GLSL matrices are built column by column.
  mat2 matrix = mat2(rotation_scale.x, rotation_scale.z, rotation_scale.y, rotation_scale.w);
  vec2 position = matrix * place_unit_vertex(read_bounds(sprite + 2u)) + read_vec2(sprite + 26u);
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(sprite + 6u));
  vec2 tile_origin = vec2(read_int(sprite + 18u), read_int(sprite + 19u));
  vec2 tile_size = vec2(read_int(sprite + 20u), read_int(sprite + 21u));
  tile_position = (tile_origin + unit_vertex * tile_size) / vec2(atlas_size);
  color = hsla_to_rgba(read_vec4(sprite + 10u));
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
