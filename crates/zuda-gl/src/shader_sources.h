#pragma once

// The GLSL sources embedded at build time from crates/zuda-gl/shaders: "common"
// and one per program, named by the program's label.

#include <span>
#include <string_view>

namespace zuda_gl {

struct ShaderSource {
  std::string_view name;
  std::string_view text;
};

std::span<const ShaderSource> shader_sources();

}  // namespace zuda_gl
