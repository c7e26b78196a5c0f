// Shared by every program. Instance records are read word by word from the
// frame's instance buffer, bound as a texture buffer of 32-bit words; `base`
// is the first word of the draw's block. Record layouts are the scene's, in
// 4-byte words; the reading functions below take a record's first word.

uniform usamplerBuffer instances;
uniform uint base;
uniform ivec2 viewport_size;

uint read_uint(uint word) { return texelFetch(instances, int(word)).r; }
int read_int(uint word) { return int(read_uint(word)); }
float read_float(uint word) { return uintBitsToFloat(read_uint(word)); }
vec2 read_vec2(uint word) { return vec2(read_float(word), read_float(word + 1u)); }
vec4 read_vec4(uint word) {
  return vec4(read_float(word), read_float(word + 1u), read_float(word + 2u), read_float(word + 3u));
}

// Origin x, y, then width, height.
struct Bounds {
  vec2 origin;
  vec2 size;
};

Bounds read_bounds(uint word) { return Bounds(read_vec2(word), read_vec2(word + 2u)); }

// The first word of instance `instance`'s record of `words` words.
uint record_word(uint words, int instance) { return base + uint(instance) * words; }

// Hue, saturation, lightness and alpha, each 0 to 1, as straight RGBA.
vec4 hsla_to_rgba(vec4 hsla) {
  float h = hsla.x * 6.0;
  float s = hsla.y;
  float l = hsla.z;
  float c = (1.0 - abs(2.0 * l - 1.0)) * s;
  float x = c * (1.0 - abs(mod(h, 2.0) - 1.0));
  float m = l - c / 2.0;
  vec3 rgb;
  if (h < 1.0) rgb = vec3(c, x, 0.0);
  else if (h < 2.0) rgb = vec3(x, c, 0.0);
  else if (h < 3.0) rgb = vec3(0.0, c, x);
  else if (h < 4.0) rgb = vec3(0.0, x, c);
  else if (h < 5.0) rgb = vec3(x, 0.0, c);
  else rgb = vec3(c, 0.0, x);
  return vec4(rgb + m, hsla.w);
}

#ifdef VERTEX_STAGE
layout(location = 0) in vec2 unit_vertex;

// A point in scaled pixels, origin at the top left, as a clip-space position.
vec4 to_device_position(vec2 position) {
  vec2 ndc = position / vec2(viewport_size) * vec2(2.0, -2.0) + vec2(-1.0, 1.0);
  return vec4(ndc, 0.0, 1.0);
}

// The unit vertex placed over `bounds`.
vec2 place_unit_vertex(Bounds bounds) { return bounds.origin + unit_vertex * bounds.size; }

// Clips what is drawn at `position` to `mask` through the four clip distances.
void clip_to(vec2 position, Bounds mask) {
  gl_ClipDistance[0] = position.x - mask.origin.x;
  gl_ClipDistance[1] = mask.origin.x + mask.size.x - position.x;
  gl_ClipDistance[2] = position.y - mask.origin.y;
  gl_ClipDistance[3] = mask.origin.y + mask.size.y - position.y;
}
#endif
