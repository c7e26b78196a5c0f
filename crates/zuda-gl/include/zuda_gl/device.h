#pragma once

// Device: the process's EGL display and the share group of OpenGL 3.3 core
// contexts every renderer draws with.
//
// A process opens one display: on its X display when it shows windows (the
// X11 platform makes the device over its connection), or on Mesa's
// surfaceless platform when it only renders offscreen (pixel tests,
// benchmarks). The device keeps a root context of the group; each renderer
// makes a context of its own in the group, so the objects the group shares —
// the unit vertices, the instance buffers and the atlas textures — serve
// every window, while the objects GL keeps per context (vertex arrays,
// framebuffers) stay with their renderer. So do the programs: a program's
// uniforms are shared along with it, and a driver may leave one context
// drawing with a value it set before another context changed it.
//
//   auto device = XTRY(Device::surfaceless());
//   auto store = create_instance_buffer_store(device);
//   auto renderer = XTRY(GlRenderer::offscreen(device, store, {.drawable_size = size}));
//
// Life cycle: everything made from the device holds it by shared reference,
// so the display is terminated when the last of them goes. While a device is
// alive, asking for one on another display fails.
//
// Threads: GL and EGL calls happen on the main thread only, but for the
// thread that links a first renderer's programs ahead (link_programs_ahead)
// in a context of its own; a context is current on the thread that made it
// current.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <EGL/egl.h>

#include "xstd/error.h"

namespace zuda_gl {

class ProgramLibrary;

class Device {
 public:
  // Mesa's surfaceless platform: no display server, offscreen targets only.
  static xstd::Result<std::shared_ptr<Device>> surfaceless();
  // The display of a native connection (`platform` names its kind, e.g.
  // EGL_PLATFORM_X11_KHR with an Xlib Display*): window surfaces and
  // offscreen targets.
  static xstd::Result<std::shared_ptr<Device>> on_native_display(EGLenum platform, void* native_display);

  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  EGLDisplay display() const { return display_; }
  // The configuration window surfaces are made with (EGL_NO_CONFIG_KHR on the
  // surfaceless platform, which has none).
  EGLConfig config() const { return config_; }

  // A new context in the share group, for surfaces of `config` (the device's
  // own by default); destroy it with destroy_context.
  xstd::Result<EGLContext> create_context() { return create_context(config_); }
  xstd::Result<EGLContext> create_context(EGLConfig config);
  void destroy_context(EGLContext context);
  // A context of the group for a thread of its own, from any thread; not one
  // ensure_current accepts. The thread releases it, then destroys it with
  // eglDestroyContext.
  xstd::Result<EGLContext> create_thread_context() const;

  // Starts linking the programs a first frame draws with on a thread of
  // their own, for the next renderer made to take: a platform calls it as
  // soon as the device is open, so that the first window's first frame does
  // not wait for the driver's compiler. Later renderers link their programs
  // when first used.
  void link_programs_ahead();
  // The programs link_programs_ahead started, once (else null).
  std::unique_ptr<ProgramLibrary> take_programs_linked_ahead();

  // Makes the root context current, unless a context of the group already is:
  // for work on shared objects outside a renderer's draw.
  void ensure_current();

  // The six vertices of the unit square every instanced draw spans: a buffer
  // of six two-float vertices, two triangles.
  std::uint32_t unit_vertices() const { return unit_vertices_; }
  // The largest texture side the driver takes.
  std::int32_t max_texture_size() const { return max_texture_size_; }
  // The device rasterises on the processor (Mesa's software device): a
  // window's frames are cheapest shown by the platform itself
  // (window_pixels.h).
  bool software() const { return software_; }

 private:
  struct Key {
    EGLenum platform;
    void* native_display;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Private {};

 public:
  Device(Private, Key key, EGLDisplay display);

 private:
  static xstd::Result<std::shared_ptr<Device>> open(Key key);
  xstd::Result<void> initialize();

  Key key_;
  EGLDisplay display_;
  EGLConfig config_ = nullptr;
  EGLContext root_ = EGL_NO_CONTEXT;
  std::vector<EGLContext> contexts_;  // of the group, the root first
  std::uint32_t unit_vertices_ = 0;
  std::int32_t max_texture_size_ = 0;
  bool software_ = false;
  std::unique_ptr<ProgramLibrary> programs_linked_ahead_;
};

// The name of an EGL error code: "EGL_BAD_ALLOC", or its number in hex.
std::string egl_error_name(EGLint error);

// Turns a device the platform could not open into the end of the program:
// logs the error and "unable to access a compatible graphics device", then
// exits with status 1. A device passes through.
std::shared_ptr<Device> device_or_exit(xstd::Result<std::shared_ptr<Device>> device);

}  // namespace zuda_gl
