/* The floor under the framework's start and memory figures: the least a
 * program that draws with OpenGL through EGL must do before its first frame.
 * It opens a surfaceless EGL display, makes an OpenGL 3.3 core context,
 * compiles and links one shader program, draws one triangle into a 1024x768
 * framebuffer and reads the frame back.
 *
 * The start benchmark (bench/zuda-gl/window_bench.cpp) runs it alternately
 * with the framework's own first frame. It writes its figures, as the
 * framework's child does, to the pipe whose descriptor ZUDA_GL_FLOOR_FD names:
 * milliseconds from main to the frame read back, then VmRSS, RssAnon and
 * RssFile in MB after it. Without that variable it prints them. */

#define _GNU_SOURCE
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return (double)time.tv_sec * 1e3 + (double)time.tv_nsec / 1e6;
}

static double status_mb(const char* key) {
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  double kilobytes = 0;
  const size_t length = strlen(key);
  while (status != NULL && fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, key, length) == 0) kilobytes = atof(line + length);
  }
  if (status != NULL) fclose(status);
  return kilobytes / 1024.0;
}

#define LOAD(type, name) type name = (type)eglGetProcAddress(#name)

static const char* vertex_source =
    "#version 330 core\n"
    "void main() {\n"
    "  vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));\n"
    "  gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);\n"
    "}\n";
static const char* fragment_source =
    "#version 330 core\n"
    "out vec4 color;\n"
    "void main() { color = vec4(0.9, 0.9, 0.9, 1.0); }\n";

int main(void) {
  const double started = now_ms();
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
  if (eglInitialize(display, NULL, NULL) != EGL_TRUE) return 1;
  eglBindAPI(EGL_OPENGL_API);
  const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    return 1;
  }

  LOAD(PFNGLCREATESHADERPROC, glCreateShader);
  LOAD(PFNGLSHADERSOURCEPROC, glShaderSource);
  LOAD(PFNGLCOMPILESHADERPROC, glCompileShader);
  LOAD(PFNGLCREATEPROGRAMPROC, glCreateProgram);
  LOAD(PFNGLATTACHSHADERPROC, glAttachShader);
  LOAD(PFNGLLINKPROGRAMPROC, glLinkProgram);
  LOAD(PFNGLGETPROGRAMIVPROC, glGetProgramiv);
  LOAD(PFNGLUSEPROGRAMPROC, glUseProgram);
  LOAD(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays);
  LOAD(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray);
  LOAD(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers);
  LOAD(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer);
  LOAD(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers);
  LOAD(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer);
  LOAD(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage);
  LOAD(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer);

  const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
  glShaderSource(vertex, 1, &vertex_source, NULL);
  glCompileShader(vertex);
  const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(fragment, 1, &fragment_source, NULL);
  glCompileShader(fragment);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return 1;

  enum { kWidth = 1024, kHeight = 768 };
  GLuint framebuffer = 0;
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
  GLuint vertex_array = 0;
  glGenVertexArrays(1, &vertex_array);
  glBindVertexArray(vertex_array);
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  static unsigned char pixels[kWidth * kHeight * 4];
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  if (pixels[0] == 0) return 1;

  const double figures[4] = {now_ms() - started, status_mb("VmRSS:"), status_mb("RssAnon:"), status_mb("RssFile:")};
  const char* pipe = getenv("ZUDA_GL_FLOOR_FD");
  if (pipe != NULL) {
    if (write(atoi(pipe), figures, sizeof figures) != (ssize_t)sizeof figures) return 1;
  } else {
    printf("first frame %.1f ms, VmRSS %.1f MB, RssAnon %.1f MB, RssFile %.1f MB\n", figures[0], figures[1],
           figures[2], figures[3]);
  }
  return 0;
}
