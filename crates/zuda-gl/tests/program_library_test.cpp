// The program library on the test device: programs linked ahead on the
// linking thread and those linked on first use are each linked once and are
// whole programs in the caller's context.

#include "program_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "gl.h"
#include "zuda_gl/testing/gl_test_device.h"

namespace zuda_gl {
namespace {

constexpr std::array kEveryKind = {
    ProgramKind::PathsRasterization, ProgramKind::PathSprites,       ProgramKind::Shadows,
    ProgramKind::Quads,              ProgramKind::Underlines,        ProgramKind::MonochromeSprites,
    ProgramKind::PolychromeSprites,  ProgramKind::Surfaces,          ProgramKind::SolidQuads,
};
static_assert(kEveryKind.size() == kProgramCount);

// Each kind asked for twice: the same linked program both times, and no two
// kinds share one.
void expect_each_linked_once(ProgramLibrary& library) {
  std::array<GLuint, kProgramCount> names{};
  for (const ProgramKind kind : kEveryKind) {
    const Program& program = library[kind];
    SCOPED_TRACE(program_spec(kind).label);
    EXPECT_EQ(glIsProgram(program.name), GL_TRUE);
    GLint linked = GL_FALSE;
    glGetProgramiv(program.name, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_GE(program.base, 0);
    EXPECT_EQ(library[kind].name, program.name);
    names[static_cast<std::size_t>(kind)] = program.name;
  }
  std::ranges::sort(names);
  EXPECT_EQ(std::ranges::adjacent_find(names), names.end());
}

TEST(ProgramLibrary, LinksEachProgramOnFirstUse) {
  const auto device = testing::test_device();
  device->ensure_current();
  ProgramLibrary library;
  expect_each_linked_once(library);
}

// Asked for at once, the first frame's programs are taken from the linking
// thread or claimed before it reaches them; the rest are linked here.
TEST(ProgramLibrary, ProgramsLinkedAheadAreTheSameProgramsWhoeverLinksThem) {
  const auto device = testing::test_device();
  device->ensure_current();
  const auto library = ProgramLibrary::linking_ahead(*device);
  expect_each_linked_once(*library);
}

TEST(ProgramLibrary, GoesWhileItsThreadIsStillLinking) {
  const auto device = testing::test_device();
  device->ensure_current();
  // Nothing asked for: the thread may be anywhere in its list when the
  // library goes, and stops after the program it is linking.
  EXPECT_NO_FATAL_FAILURE(ProgramLibrary::linking_ahead(*device, kEveryKind));
}

}  // namespace
}  // namespace zuda_gl
