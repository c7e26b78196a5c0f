/*
 * Builds OpenGL programs from embedded GLSL and hands them out by kind. A slot goes from NotLinked
 * to Linking in claim and to Linked in publish, both under the lock, while the slow compiling and
 * linking in between runs with the lock free. A thread that finds a kind already claimed skips it
 * or waits for publish. A slot is no longer written once it is Linked, which is why a reference to
 * its program can be used without the lock. Compiling, linking and deleting need a current context
 * of the device's group.
 */
#include "program_library.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "shader_sources.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"

namespace zuda_gl {
namespace {

// A name that is not in the table stops the process, so callers use the result without a check.
std::string_view embedded_source(std::string_view name) {
  const auto sources = shader_sources();
  const auto found = std::ranges::find(sources, name, &ShaderSource::name);
  if (found == sources.end()) xlog::fatal(fmt::format("no embedded shader source \"{}\"", name));
  return found->text;
}

GLenum blend_factor(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
  }
  // Reached only by a value outside the enumerators. Without a default label the compiler can warn
  // about an enumerator that has no case.
  return GL_ONE;
}

// Whether objects can carry labels for debuggers (OpenGL 4.3, or KHR_debug).
bool labels_supported() {
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // 4.3 and 5.0 pass here, while 3.3 and 4.2 go on to the search for the extension.
  if (major > 4 || (major == 4 && minor >= 3)) return true;
  GLint count = 0;
  // The core profile has no single extension string, so the names are fetched one by one by index.
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint index = 0; index < count; ++index) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index)));
    if (name != nullptr && std::string_view(name) == "GL_KHR_debug") return true;
  }
  return false;
}

// One stage: the version line, the stage's switch and the variant's, the
// shared source, the program's source and a `main` that calls the stage's
// function. The #line directives make the driver's log name the file (1
// common, 2 the program's own) and its line.
GLuint compile_stage(const ProgramSpec& spec, GLenum stage) {
  const bool vertex = stage == GL_VERTEX_SHADER;
  const std::string variant = spec.variant.empty() ? std::string() : fmt::format("#define {} 1\n", spec.variant);
  // #version has to precede other directives and code, so this text goes first. The variant's line
  // is empty or ends in a newline, which keeps #line at the start of its own line.
  const std::string header = fmt::format("#version 330 core\n#define {}_STAGE 1\n{}#line 1 1\n",
                                         vertex ? "VERTEX" : "FRAGMENT", variant);
  // The leading newline ends the common source's last line should it lack one, as a directive must
  // start its own line.
  const std::string program_header = "\n#line 1 2\n";
  // Doubled braces are fmt's escape for single ones. The leading newline also keeps a // comment
  // at the end of the program's source from swallowing this line.
  const std::string main = fmt::format("\nvoid main() {{ {}(); }}\n", vertex ? spec.vertex_function
                                                                              : spec.fragment_function);
  const std::string_view common = embedded_source("common");
  const std::string_view own = embedded_source(spec.source);
  const std::array<const GLchar*, 5> texts = {header.data(), common.data(), program_header.data(), own.data(),
                                              main.data()};
  // Explicit lengths let string views be passed as they are, since a view need not end in a null
  // character.
  const std::array<GLint, 5> lengths = {static_cast<GLint>(header.size()), static_cast<GLint>(common.size()),
                                        static_cast<GLint>(program_header.size()),
                                        static_cast<GLint>(own.size()), static_cast<GLint>(main.size())};

  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, static_cast<GLsizei>(texts.size()), texts.data(), lengths.data());
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating null and is 0 when there is no log, hence the minimum of
    // one byte. c_str() below cuts the text at the terminator.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    xlog::fatal(fmt::format("failed to compile the {} shader of {}: {}", vertex ? "vertex" : "fragment", spec.label,
                            log.c_str()));
  }
  return shader;
}

Program link(const ProgramSpec& spec) {
  const GLuint vertex = compile_stage(spec, GL_VERTEX_SHADER);
  const GLuint fragment = compile_stage(spec, GL_FRAGMENT_SHADER);
  Program program;
  program.name = glCreateProgram();
  glAttachShader(program.name, vertex);
  glAttachShader(program.name, fragment);
  glLinkProgram(program.name);
  // The linked program keeps its own executable, so the shaders can go. One deleted while still
  // attached would live on as long as the program holds it.
  glDetachShader(program.name, vertex);
  glDetachShader(program.name, fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program.name, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program.name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program.name, length, nullptr, log.data());
    xlog::fatal(fmt::format("failed to link {}: {}", spec.label, log.c_str()));
  }

  program.base = glGetUniformLocation(program.name, "base");
  program.viewport_size = glGetUniformLocation(program.name, "viewport_size");
  program.atlas_size = glGetUniformLocation(program.name, "atlas_size");
  program.texture_size = glGetUniformLocation(program.name, "texture_size");
  // glUniform1i writes to the program in use, hence this call before the samplers are bound. The
  // reset to 0 afterwards means that the first request for a kind leaves no program current.
  glUseProgram(program.name);
  // Skips a sampler the program does not have, so one list serves every kind.
  const auto bind_sampler = [&](const char* name, GLint unit) {
    const GLint location = glGetUniformLocation(program.name, name);
    if (location >= 0) glUniform1i(location, unit);
  };
  bind_sampler("instances", kInstancesUnit);
  bind_sampler("instance_vectors", kInstanceVectorsUnit);
  bind_sampler("atlas_texture", kTextureUnit);
  bind_sampler("intermediate_texture", kTextureUnit);
  bind_sampler("y_texture", kTextureUnit);
  bind_sampler("cb_cr_texture", kSecondTextureUnit);
  glUseProgram(0);
  if (labels_supported()) {
    glObjectLabel(GL_PROGRAM, program.name, static_cast<GLsizei>(spec.label.size()), spec.label.data());
  }
  return program;
}

}  // namespace

std::unique_ptr<ProgramLibrary> ProgramLibrary::linking_ahead(const Device& device,
                                                              std::span<const ProgramKind> ahead) {
  auto library = std::make_unique<ProgramLibrary>();
  // The kinds are copied because the span may refer to storage the caller soon ends. The raw
  // pointer survives moves of the unique_ptr, and the destructor joins the thread before the
  // members go.
  library->linking_thread_ =
      std::thread([raw = library.get(), &device, kinds = std::vector(ahead.begin(), ahead.end())]() mutable {
        raw->link_ahead(device, std::move(kinds));
      });
  return library;
}

void ProgramLibrary::link_ahead(const Device& device, std::vector<ProgramKind> ahead) {
  auto context = device.create_thread_context();
  if (!context) {
    // Nothing has been claimed yet, so operator[] still links each kind on first use.
    XLOG_WARN("{}", std::move(context).error().context("linking the first frame's programs ahead").report());
    return;
  }
  const EGLDisplay display = device.display();
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, *context) == EGL_TRUE) {
    for (const ProgramKind kind : ahead) {
      {
        // The stop check and the claim share one lock, dropped at the end of this block so that
        // the main thread can fetch other programs during the link.
        std::lock_guard guard(lock_);
        if (stopping_) break;
        if (!claim(kind)) continue;
      }
      const Program program = link(program_spec(kind));
      // Complete in the group before another context binds it.
      glFinish();
      publish(kind, program);
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  } else {
    XLOG_WARN("unable to make the linking context current: {}", egl_error_name(eglGetError()));
  }
  eglDestroyContext(display, *context);
  eglReleaseThread();
}

bool ProgramLibrary::claim(ProgramKind kind) {
  Slot& slot = slots_[static_cast<std::size_t>(kind)];
  if (slot.state != State::NotLinked) return false;
  slot.state = State::Linking;
  return true;
}

void ProgramLibrary::publish(ProgramKind kind, Program program) {
  {
    std::lock_guard guard(lock_);
    Slot& slot = slots_[static_cast<std::size_t>(kind)];
    slot.program = program;
    slot.state = State::Linked;
  }
  // One condition variable serves all slots, so every waiter is woken and checks its own.
  linked_.notify_all();
}

const Program& ProgramLibrary::operator[](ProgramKind kind) {
  Slot& slot = slots_[static_cast<std::size_t>(kind)];
  std::unique_lock guard(lock_);
  // The claim keeps the linking thread off this kind once the lock is released. The lock has to be
  // released, as publish takes it again.
  if (claim(kind)) {
    guard.unlock();
    publish(kind, link(program_spec(kind)));
    return slot.program;
  }
  linked_.wait(guard, [&] { return slot.state == State::Linked; });
  return slot.program;
}

ProgramLibrary::~ProgramLibrary() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  // Joined before the loop below, which reads the slots without the lock.
  if (linking_thread_.joinable()) linking_thread_.join();
  for (const Slot& slot : slots_) {
    if (slot.state == State::Linked) glDeleteProgram(slot.program.name);
  }
}

void use_program(const Program& program, ProgramKind kind) {
  const ProgramSpec& spec = program_spec(kind);
  glUseProgram(program.name);
  // Sets the factors alone; GL_BLEND is not enabled here.
  glBlendFuncSeparate(blend_factor(spec.source_rgb), blend_factor(spec.destination_rgb),
                      blend_factor(spec.source_alpha), blend_factor(spec.destination_alpha));
}

}  // namespace zuda_gl
