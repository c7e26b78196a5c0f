#pragma once

// The renderer's nine programs: one per kind of primitive, plus the two
// passes of paths and the solid-fill variant of quads. Each is built from the
// GLSL sources embedded in the program (shaders/<source>.glsl over
// shaders/common.glsl, with the variant's name defined when it has one) and
// names the vertex and fragment functions its `main`s call. The table gives,
// besides, the sample count of the target each draws into and its blending.
//
// Solid quads: quads whose fill is one colour and whose border is not
// dashed, drawn without the code of gradients, patterns and dashes. A
// software rasteriser runs every branch of a shader for every pixel, so the
// general program pays for all of them on the plain backgrounds that make up
// most of a window.
//
// Blending: colour = source × source factor + destination × destination
// factor, for the RGB and the alpha channels apart, each added. The path
// rasteriser accumulates premultiplied coverage into the intermediate
// target; the path sprites copy that premultiplied result over the frame; all
// other programs blend a straight colour over the frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zuda_gl {

// In table order.
enum class ProgramKind : std::uint8_t {
  PathsRasterization,
  PathSprites,
  Shadows,
  Quads,
  Underlines,
  MonochromeSprites,
  PolychromeSprites,
  Surfaces,
  SolidQuads,
};

inline constexpr std::size_t kProgramCount = 9;

enum class BlendFactor : std::uint8_t {
  One,
  SourceAlpha,
  OneMinusSourceAlpha,
};

struct ProgramSpec {
  std::string_view label;
  std::string_view source;   // shaders/<source>.glsl
  std::string_view variant;  // a name the sources are compiled with defined, or empty
  std::string_view vertex_function;
  std::string_view fragment_function;
  std::uint32_t samples;  // of the target it draws into
  BlendFactor source_rgb;
  BlendFactor source_alpha;
  BlendFactor destination_rgb;
  BlendFactor destination_alpha;
};

namespace detail {
using enum BlendFactor;
inline constexpr ProgramSpec straight(std::string_view label, std::string_view vertex, std::string_view fragment,
                                      std::string_view source = {}, std::string_view variant = {}) {
  return {label, source.empty() ? label : source, variant, vertex, fragment, 1, SourceAlpha, One, OneMinusSourceAlpha,
          One};
}
}  // namespace detail

inline constexpr std::array<ProgramSpec, kProgramCount> kPrograms = {{
    {"paths_rasterization", "paths_rasterization", {}, "path_rasterization_vertex", "path_rasterization_fragment", 4,
     BlendFactor::One, BlendFactor::One, BlendFactor::OneMinusSourceAlpha, BlendFactor::OneMinusSourceAlpha},
    {"path_sprites", "path_sprites", {}, "path_sprite_vertex", "path_sprite_fragment", 1, BlendFactor::One,
     BlendFactor::One, BlendFactor::OneMinusSourceAlpha, BlendFactor::One},
    detail::straight("shadows", "shadow_vertex", "shadow_fragment"),
    detail::straight("quads", "quad_vertex", "quad_fragment"),
    detail::straight("underlines", "underline_vertex", "underline_fragment"),
    detail::straight("monochrome_sprites", "monochrome_sprite_vertex", "monochrome_sprite_fragment"),
    detail::straight("polychrome_sprites", "polychrome_sprite_vertex", "polychrome_sprite_fragment"),
    detail::straight("surfaces", "surface_vertex", "surface_fragment"),
    detail::straight("solid_quads", "quad_vertex", "quad_fragment", "quads", "SOLID_FILL"),
}};

constexpr const ProgramSpec& program_spec(ProgramKind kind) { return kPrograms[static_cast<std::size_t>(kind)]; }

}  // namespace zuda_gl
