#include "zuda_gl/testing/gl_test_device.h"

#include <cstdlib>

#include "xlog/fatal.h"
#include "xstd/no_destroy.h"

namespace zuda_gl::testing {

void set_up_test_rendering() {
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ::setenv("MESA_SHADER_CACHE_DIR", ZUDA_GL_SHADER_CACHE_DIR, 1);
}

std::shared_ptr<Device> test_device() {
  // Kept open until the process ends, never closed while the driver's own
  // clean-up runs at exit.
  static xstd::NoDestroy<std::shared_ptr<Device>> device([] {
    set_up_test_rendering();
    auto opened = Device::surfaceless();
    if (!opened) xlog::fatal("pixel tests need a surfaceless EGL device: " + opened.error().report());
    return *std::move(opened);
  }());
  return *device;
}

}  // namespace zuda_gl::testing
