// PathSprite: bounds 0. 4 words. Copies the intermediate target's
// premultiplied pixels inside the bounds to the same pixels of the frame.

const uint PATH_SPRITE_WORDS = 4u;

uniform sampler2D intermediate_texture;

#ifdef VERTEX_STAGE
void path_sprite_vertex() {
  uint sprite = record_word(PATH_SPRITE_WORDS, gl_InstanceID);
  Bounds bounds = read_bounds(sprite);
  vec2 position = place_unit_vertex(bounds);
  gl_Position = to_device_position(position);
  clip_to(position, bounds);  // already clipped; the clip distances must still be written
}
#endif

#ifdef FRAGMENT_STAGE
out vec4 fragment_color;

void path_sprite_fragment() { fragment_color = texelFetch(intermediate_texture, ivec2(gl_FragCoord.xy), 0); }
#endif
