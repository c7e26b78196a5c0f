// PolychromeSprite: order 0, pad 1, grayscale 2 (its first byte), opacity 3,
// bounds 4, content_mask 8, corner_radii 12, tile 16 (bounds 20 as integers).
// 24 words.
//
// The tile's straight-alpha colour (stored BGRA, read as RGBA) with its alpha
// times the opacity, in grey (Rec. 709 luma) when `grayscale` is set, its
// corners cut round by `corner_radii`.

const uint POLYCHROME_SPRITE_WORDS = 24u;

uniform ivec2 atlas_size;
uniform sampler2D atlas_texture;

#ifdef VERTEX_STAGE
out vec2 position;
out vec2 tile_position;
flat out float opacity;
flat out uint grayscale;
flat out vec4 bounds;
flat out vec4 corner_radii;

void polychrome_sprite_vertex() {
  uint sprite = record_word(POLYCHROME_SPRITE_WORDS, gl_InstanceID);
  Bounds sprite_bounds = read_bounds(sprite + 4u);
  position = place_unit_vertex(sprite_bounds);
  gl_Position = to_device_position(position);
  clip_to(position, read_bounds(sprite + 8u));
  vec2 tile_origin = vec2(read_int(sprite + 20u), read_int(sprite + 21u));
  vec2 tile_size = vec2(read_int(sprite + 22u), read_int(sprite + 23u));
  tile_position = (tile_origin + unit_vertex * tile_size) / vec2(atlas_size);
  opacity = read_float(sprite + 3u);
  grayscale = read_uint(sprite + 2u) & 0xffu;
  bounds = bounds_vec4(sprite_bounds);
  corner_radii = read_vec4(sprite + 12u);
}
#endif

#ifdef FRAGMENT_STAGE
in vec2 position;
in vec2 tile_position;
flat in float opacity;
flat in uint grayscale;
flat in vec4 bounds;
flat in vec4 corner_radii;
out vec4 fragment_color;

void polychrome_sprite_fragment() {
  vec4 color = texture(atlas_texture, tile_position);
  if (grayscale != 0u) color.rgb = vec3(dot(color.rgb, vec3(0.2126, 0.7152, 0.0722)));
  float corners = any(greaterThan(corner_radii, vec4(0.0)))
                      ? coverage(rounded_box_distance(position, vec4_bounds(bounds), corner_radii))
                      : 1.0;
  fragment_color = vec4(color.rgb, clamp(color.a * opacity * corners, 0.0, 1.0));
}
#endif
