/*
 * Opens an EGL display with a root OpenGL 3.3 core context and shares the resulting device through
 * a shared pointer, at most one registered at a time. Opening looks for a living device under a
 * mutex, and otherwise builds one, initializes it and registers it only on success. Later contexts
 * are created in the root's share group, so buffers and programs made in one are usable in the
 * others. Teardown runs backwards: GL objects go while a context is current, then the root
 * context, then the display connection.
 */
#include "zuda_gl/device.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <EGL/eglext.h>
#include <fmt/core.h>

#include "gl.h"
#include "program_library.h"
#include "xlog/xlog.h"

namespace zuda_gl {
namespace {

// The one device of the process, while it lives.
struct OpenDevice {
  std::mutex mutex;
  // Weak, so the registry does not keep the device alive: once the last owner lets go, lock()
  // yields null and a device on another display can be opened.
  std::weak_ptr<Device> device;
};

OpenDevice& open_device() {
  // Never deleted, so the mutex stays usable for code that runs during static destruction.
  static OpenDevice* const open = new OpenDevice;
  return *open;
}

// Compares whole space-separated words, because one extension name can be the prefix of another:
// looking for "ab" in "abc ab" rejects "abc", drops four characters and then matches "ab". A null
// list, which eglQueryString returns on failure, counts as empty.
bool has_extension(const char* extensions, std::string_view name) {
  if (extensions == nullptr) return false;
  std::string_view rest(extensions);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(' '), rest.size());
    if (rest.substr(0, end) == name) return true;
    // No space follows the last word, so the clamp keeps remove_prefix within the view and ends
    // the loop.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

// Whether `display`'s device rasterises on the processor, as far as EGL
// tells (EGL_EXT_device_query); false when it cannot tell.
bool software_device(EGLDisplay display) {
  // eglGetProcAddress may return a non-null pointer for a function that is not supported, so the
  // extension string has to be checked first.
  if (!has_extension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query")) return false;
  const auto query_display =
      reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
  const auto query_device =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (query_display == nullptr || query_device == nullptr) return false;
  EGLAttrib device = 0;
  if (query_display(display, EGL_DEVICE_EXT, &device) != EGL_TRUE || device == 0) return false;
  return has_extension(query_device(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                       "EGL_MESA_device_software");
}

// eglGetError also resets the thread's error, so this must run straight after the failed call,
// before any other EGL call.
xstd::Error egl_failure(std::string_view call) {
  return xstd::Error::format("{} failed: {}", call, egl_error_name(eglGetError()));
}

constexpr std::array kContextAttributes = {
    EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE,
};

// Two triangles covering the unit square.
constexpr std::array<float, 12> kUnitVertices = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1};

}  // namespace

std::string egl_error_name(EGLint error) {
  switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    // Pads to four hex digits: 1 gives "EGL error 0x0001".
    default: return fmt::format("EGL error 0x{:04x}", error);
  }
}

xstd::Result<std::shared_ptr<Device>> Device::surfaceless() {
  return open({EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY});
}

xstd::Result<std::shared_ptr<Device>> Device::on_native_display(EGLenum platform, void* native_display) {
  return open({platform, native_display});
}

xstd::Result<std::shared_ptr<Device>> Device::open(Key key) {
  OpenDevice& open = open_device();
  // Held through initialization, so two threads opening at once cannot both build a device.
  std::lock_guard lock(open.mutex);
  if (auto device = open.device.lock()) {
    if (device->key_ == key) return device;
    return xstd::fail("a graphics device is already open on another display");
  }

  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (key.platform == EGL_PLATFORM_SURFACELESS_MESA &&
      !has_extension(client_extensions, "EGL_MESA_platform_surfaceless")) {
    return xstd::fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
  }
  const EGLDisplay display = eglGetPlatformDisplay(key.platform, key.native_display, nullptr);
  if (display == EGL_NO_DISPLAY) return std::unexpected(egl_failure("eglGetPlatformDisplay"));

  auto device = std::make_shared<Device>(Private{}, key, display);
  XTRY(device->initialize());
  open.device = device;
  return device;
}

Device::Device(Private, Key key, EGLDisplay display) : key_(key), display_(display) {}

// May return halfway; the destructor then tells from display_ and root_ how much there is to undo.
xstd::Result<void> Device::initialize() {
  EGLint major = 0;
  EGLint minor = 0;
  if (eglInitialize(display_, &major, &minor) != EGL_TRUE) {
    const xstd::Error error = egl_failure("eglInitialize");
    display_ = EGL_NO_DISPLAY;  // nothing to terminate
    return std::unexpected(error);
  }
  const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
  if (!has_extension(extensions, "EGL_KHR_surfaceless_context")) {
    return xstd::fail("the EGL display cannot make a context current without a surface "
                      "(EGL_KHR_surfaceless_context)");
  }
  // EGL's default API is OpenGL ES; without this call the contexts would not be desktop OpenGL
  // ones.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return std::unexpected(egl_failure("eglBindAPI"));
  software_ = software_device(display_);

  // Windows need a configuration of 8-bit RGBA; the surfaceless platform
  // draws only into framebuffers of its own and needs none.
  if (key_.platform == EGL_PLATFORM_SURFACELESS_MESA && has_extension(extensions, "EGL_KHR_no_config_context")) {
    config_ = EGL_NO_CONFIG_KHR;
  } else {
    const EGLint surface_type = key_.platform == EGL_PLATFORM_SURFACELESS_MESA ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT;
    const std::array<EGLint, 15> attributes = {
        EGL_SURFACE_TYPE, surface_type, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
        EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE, EGL_NONE, EGL_NONE,
    };
    EGLint count = 0;
    if (eglChooseConfig(display_, attributes.data(), &config_, 1, &count) != EGL_TRUE) {
      return std::unexpected(egl_failure("eglChooseConfig"));
    }
    // eglChooseConfig also succeeds when nothing matches, so an empty result shows only in the
    // count.
    if (count == 0) return xstd::fail("the EGL display offers no 8-bit RGBA configuration for OpenGL");
  }

  root_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, kContextAttributes.data());
  if (root_ == EGL_NO_CONTEXT) {
    return std::unexpected(egl_failure("eglCreateContext").context("creating an OpenGL 3.3 core context"));
  }
  contexts_.push_back(root_);
  // Having no surface here relies on the extension checked above; the GL calls below need the
  // context current.
  if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, root_) != EGL_TRUE) {
    return std::unexpected(egl_failure("eglMakeCurrent"));
  }

  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // Six vertices of two floats each, 48 bytes with 4-byte floats.
  glBufferData(GL_ARRAY_BUFFER, sizeof kUnitVertices, kUnitVertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  unit_vertices_ = buffer;
  return {};
}

Device::~Device() {
  if (display_ == EGL_NO_DISPLAY) return;
  if (root_ != EGL_NO_CONTEXT) {
    // Deleting GL objects needs a current context; any registered one will do, as they share
    // objects.
    ensure_current();
    programs_linked_ahead_.reset();
    if (unit_vertices_ != 0) glDeleteBuffers(1, &unit_vertices_);
    // EGL defers destroying a context that is still current, so it is released first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, root_);
  }
  eglTerminate(display_);
  eglReleaseThread();
}

// Registers the new context, so ensure_current() leaves it in place when it is current.
xstd::Result<EGLContext> Device::create_context(EGLConfig config) {
  const EGLContext context = eglCreateContext(display_, config, root_, kContextAttributes.data());
  if (context == EGL_NO_CONTEXT) {
    return std::unexpected(egl_failure("eglCreateContext").context("creating an OpenGL 3.3 core context"));
  }
  contexts_.push_back(context);
  return context;
}

void Device::destroy_context(EGLContext context) {
  if (eglGetCurrentContext() == context) {
    // The root takes over first; otherwise the context would stay current, its destruction
    // deferred, after leaving contexts_.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, root_);
  }
  std::erase(contexts_, context);
  eglDestroyContext(display_, context);
}

// Unlike create_context(), leaves contexts_ untouched: ensure_current() does not recognise this
// context and would try to replace it with the root. The caller has to destroy it.
xstd::Result<EGLContext> Device::create_thread_context() const {
  // The API contexts are made for is the calling thread's.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return std::unexpected(egl_failure("eglBindAPI"));
  const EGLContext context = eglCreateContext(display_, config_, root_, kContextAttributes.data());
  if (context == EGL_NO_CONTEXT) {
    return std::unexpected(egl_failure("eglCreateContext").context("creating an OpenGL 3.3 core context"));
  }
  return context;
}

// Does nothing while an earlier library is still waiting to be taken.
void Device::link_programs_ahead() {
  if (!programs_linked_ahead_) programs_linked_ahead_ = ProgramLibrary::linking_ahead(*this);
}

// Leaves the member null, so a second call returns null unless link_programs_ahead() ran in
// between.
std::unique_ptr<ProgramLibrary> Device::take_programs_linked_ahead() { return std::move(programs_linked_ahead_); }

void Device::ensure_current() {
  // With no context current, EGL_NO_CONTEXT is not found in the list and the root is bound.
  if (std::ranges::find(contexts_, eglGetCurrentContext()) != contexts_.end()) return;
  if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, root_) != EGL_TRUE) {
    // Failure is only logged; callers are not told.
    XLOG_ERROR("unable to make the graphics context current: {}", egl_error_name(eglGetError()));
  }
}

// Returns only on success; otherwise logs the cause and ends the process with status 1.
std::shared_ptr<Device> device_or_exit(xstd::Result<std::shared_ptr<Device>> device) {
  if (device) return *std::move(device);
  XLOG_ERROR("{}", device.error().report());
  XLOG_ERROR("unable to access a compatible graphics device");
  std::exit(1);
}

}  // namespace zuda_gl
