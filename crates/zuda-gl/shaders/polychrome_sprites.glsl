// PolychromeSprite: order 0, pad 1, grayscale 2 (its first byte), opacity 3,
// bounds 4, content_mask 8, corner_radii 12, tile 16 (bounds 20 as integers).
// 24 words. The tile's straight-alpha colour, times the opacity.

const uint POLYCHROME_SPRITE_WORDS = 24u;

uniform ivec2 atlas_size;
uniform sampler2D atlas_texture;

#ifdef VERTEX_STAGE
out vec2 tile_position;
flat out float opacity;

void polychrome_sprite_vertex() {
  uint sprite = record_word(POLYCHROME_SPRITE_WORDS, gl_InstanceID);
  vec2 position = place_unit_vertex(read_bounds(sprite + 4u));
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(sprite + 8u));
  vec2 tile_origin = vec2(read_int(sprite + 20u), read_int(sprite + 21u));
  vec2 tile_size = vec2(read_int(sprite + 22u), read_int(sprite + 23u));
  tile_position = (tile_origin + unit_vertex * tile_size) / vec2(atlas_size);
  opacity = read_float(sprite + 3u);
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 tile_position;
flat in float opacity;
out vec4 fragment_color;

void polychrome_sprite_fragment() {
  vec4 color = texture(atlas_texture, tile_position);
  fragment_color = vec4(color.rgb, color.a * opacity);
}
#endif
