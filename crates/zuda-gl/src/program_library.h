#pragma once

// ProgramLibrary: a renderer's eight programs of the program table
// (programs.h), each compiled and linked in the renderer's context when it
// is first used (a window that draws no path or surface never builds
// theirs), with the locations of the uniforms the renderer sets. Sampler uniforms are bound to fixed texture
// units once, at link time: the instance buffer on unit 1, the atlas,
// intermediate or luma texture on unit 4, the chroma texture on unit 5.

#include <array>
#include <cstdint>
#include <optional>

#include "gl.h"
#include "zuda_gl/programs.h"

namespace zuda_gl {

inline constexpr GLint kInstancesUnit = 1;
inline constexpr GLint kTextureUnit = 4;
inline constexpr GLint kSecondTextureUnit = 5;

struct Program {
  GLuint name = 0;
  // -1 where the program has no such uniform.
  GLint base = -1;
  GLint viewport_size = -1;
  GLint atlas_size = -1;
  GLint texture_size = -1;
};

class ProgramLibrary {
 public:
  ProgramLibrary() = default;
  // With a context of the group current.
  ~ProgramLibrary();
  ProgramLibrary(const ProgramLibrary&) = delete;
  ProgramLibrary& operator=(const ProgramLibrary&) = delete;

  // With a context of the group current. Stops the program when a source
  // does not compile or a program does not link.
  const Program& operator[](ProgramKind kind);

 private:
  std::array<std::optional<Program>, kProgramCount> programs_;
};

// Binds `kind`'s program and sets the blending of its table entry.
void use_program(const Program& program, ProgramKind kind);

}  // namespace zuda_gl
