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
 * RssFile in MB after it. Without that variable it prints them.
 *
 * With "--window WIDTH HEIGHT" it is the floor of a start timed from outside
 * (bench/lomira-ai-chat's BM_FeltStart, through the X server's DAMAGE
 * reports): the same context and triangle in a titled X11 window of that
 * size, black until drawn, the triangle over its left half; the window is
 * mapped once the context and shader are ready, drawn and presented when
 * first exposed, and then waits until it is ended. */

#define _GNU_SOURCE
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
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

static const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};

static PFNGLUSEPROGRAMPROC use_program;
static PFNGLGENVERTEXARRAYSPROC gen_vertex_arrays;
static PFNGLBINDVERTEXARRAYPROC bind_vertex_array;

/* The shader program of the triangle, on the current context; 0 when it
 * does not link. */
static GLuint make_program(void) {
  LOAD(PFNGLCREATESHADERPROC, glCreateShader);
  LOAD(PFNGLSHADERSOURCEPROC, glShaderSource);
  LOAD(PFNGLCOMPILESHADERPROC, glCompileShader);
  LOAD(PFNGLCREATEPROGRAMPROC, glCreateProgram);
  LOAD(PFNGLATTACHSHADERPROC, glAttachShader);
  LOAD(PFNGLLINKPROGRAMPROC, glLinkProgram);
  LOAD(PFNGLGETPROGRAMIVPROC, glGetProgramiv);
  use_program = (PFNGLUSEPROGRAMPROC)eglGetProcAddress("glUseProgram");
  gen_vertex_arrays = (PFNGLGENVERTEXARRAYSPROC)eglGetProcAddress("glGenVertexArrays");
  bind_vertex_array = (PFNGLBINDVERTEXARRAYPROC)eglGetProcAddress("glBindVertexArray");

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
  return linked == GL_TRUE ? program : 0;
}

/* Clears the bound framebuffer to white and draws the triangle, which fills
 * the viewport of `width` x `height` at the origin, over it. */
static void draw_triangle(GLuint program, int width, int height) {
  GLuint vertex_array = 0;
  gen_vertex_arrays(1, &vertex_array);
  bind_vertex_array(vertex_array);
  glViewport(0, 0, width, height);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  use_program(program);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

/* The window mode (see above). */
static int draw_in_window(int width, int height) {
  Display* x = XOpenDisplay(NULL);
  if (x == NULL) return 1;
  const Window window =
      XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, (unsigned)width, (unsigned)height, 0, 0, 0);
  static const char title[] = "EGL window floor";
  XChangeProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), XInternAtom(x, "UTF8_STRING", False), 8,
                  PropModeReplace, (const unsigned char*)title, (int)strlen(title));
  const unsigned long pid = (unsigned long)getpid();
  XChangeProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  (const unsigned char*)&pid, 1);
  XSelectInput(x, window, ExposureMask);

  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x, NULL);
  if (eglInitialize(display, NULL, NULL) != EGL_TRUE) return 1;
  eglBindAPI(EGL_OPENGL_API);
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                      EGL_RED_SIZE,     8,              EGL_GREEN_SIZE,      8,
                                      EGL_BLUE_SIZE,    8,              EGL_NONE};
  EGLConfig config;
  EGLint configs = 0;
  if (eglChooseConfig(display, config_attributes, &config, 1, &configs) != EGL_TRUE || configs < 1) return 1;
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  Window native = window;
  EGLSurface surface = eglCreatePlatformWindowSurface(display, config, &native, NULL);
  if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE ||
      eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
    return 1;
  }
  const GLuint program = make_program();
  if (program == 0) return 1;

  XMapWindow(x, window);
  XEvent event;
  do {
    XNextEvent(x, &event);
  } while (event.type != Expose);
  /* Over the left half only: a frame that is not all of one colour, as a
   * page is not. */
  draw_triangle(program, width / 2, height);
  if (eglSwapBuffers(display, surface) != EGL_TRUE) return 1;
  for (;;) XNextEvent(x, &event);
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--window") == 0) return draw_in_window(atoi(argv[2]), atoi(argv[3]));
  const double started = now_ms();
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
  if (eglInitialize(display, NULL, NULL) != EGL_TRUE) return 1;
  eglBindAPI(EGL_OPENGL_API);
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    return 1;
  }
  LOAD(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers);
  LOAD(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer);
  LOAD(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers);
  LOAD(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer);
  LOAD(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage);
  LOAD(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer);
  const GLuint program = make_program();
  if (program == 0) return 1;

  enum { kWidth = 1024, kHeight = 768 };
  GLuint framebuffer = 0;
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
  draw_triangle(program, kWidth, kHeight);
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
