#pragma once

// ProgramLibrary: a renderer's nine programs of the program table
// (programs.h), each compiled and linked when first used (a window that draws
// no path or surface never builds theirs), with the locations of the
// uniforms the renderer sets. Sampler uniforms are bound to fixed texture
// units once, at link time: the instance buffer on unit 1 (a word to a
// texel) and 2 (four words to a texel), the atlas, intermediate or luma
// texture on unit 4, the chroma texture on unit 5.
//
// Linking ahead: compiling the programs a first frame draws with costs a
// software rasteriser tens of milliseconds, most of it the driver's first
// compilation. A library made with `linking_ahead` links those programs
// (kFirstFramePrograms, in that order) on a thread of its own, in a context
// of the device's group made for it, while the program does the rest of its
// start; each one is finished (glFinish) before the main thread may use it.
//
//   main thread                          linking thread
//   linking_ahead(device)  ───────────▶  makes its context current
//   … opens the window, lays out …       links shadows, quads, … one by one
//   library[kind]:
//     linked ahead      → returned       (published under the lock)
//     being linked      → waits for it
//     not yet started   → claimed and linked here; the thread skips it
//   ~ProgramLibrary     → stops the thread after its program, joins it,
//                         deletes every program
//
// A program is linked once, by whichever thread claims it first. Only the
// renderer that owns the library draws with its programs (see gl_renderer.h
// on why programs are not shared between renderers).

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "gl.h"
#include "zuda_gl/device.h"
#include "zuda_gl/programs.h"

namespace zuda_gl {

inline constexpr GLint kInstancesUnit = 1;
inline constexpr GLint kInstanceVectorsUnit = 2;
inline constexpr GLint kTextureUnit = 4;
inline constexpr GLint kSecondTextureUnit = 5;

// What nearly every window's first frame draws: plain backgrounds and
// borders, their shadows, text and its underlines. Gradients, patterns and
// dashed borders are left to their first use: few first frames have them,
// and theirs is the largest program, whose compilation would compete with
// the window's own start for the processor.
inline constexpr std::array kFirstFramePrograms = {ProgramKind::Shadows, ProgramKind::SolidQuads,
                                                   ProgramKind::MonochromeSprites, ProgramKind::Underlines};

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
  // Every program linked on the thread that first asks for it.
  ProgramLibrary() = default;
  // Besides, `ahead` linked on a thread of its own from now on (all on first
  // use where the device cannot make a context for it). `device` outlives
  // the library.
  static std::unique_ptr<ProgramLibrary> linking_ahead(const Device& device,
                                                       std::span<const ProgramKind> ahead = kFirstFramePrograms);
  // With a context of the group current.
  ~ProgramLibrary();
  ProgramLibrary(const ProgramLibrary&) = delete;
  ProgramLibrary& operator=(const ProgramLibrary&) = delete;

  // With a context of the group current. Stops the program when a source
  // does not compile or a program does not link.
  const Program& operator[](ProgramKind kind);

 private:
  enum class State : std::uint8_t { NotLinked, Linking, Linked };
  struct Slot {
    State state = State::NotLinked;
    Program program;
  };

  // On the linking thread; the device outlives the library.
  void link_ahead(const Device& device, std::vector<ProgramKind> ahead);
  // Under the lock: whether `kind` is the caller's to link (it was not
  // claimed yet); marks it claimed.
  bool claim(ProgramKind kind);
  void publish(ProgramKind kind, Program program);

  std::mutex lock_;
  std::condition_variable linked_;
  std::array<Slot, kProgramCount> slots_;
  bool stopping_ = false;
  std::thread linking_thread_;  // last: started once the rest is in place
};

// Binds `kind`'s program and sets the blending of its table entry.
void use_program(const Program& program, ProgramKind kind);

}  // namespace zuda_gl
