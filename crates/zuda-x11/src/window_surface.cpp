#include "window_surface.h"

#include <EGL/eglext.h>
#include <X11/X.h>

namespace zuda_x11 {

xstd::Result<WindowVisual> visual_of(EGLDisplay display, EGLConfig config, const xcb_screen_t& screen) {
  EGLint id = 0;
  if (eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id) != EGL_TRUE) {
    return xstd::fail("reading the EGL configuration's visual failed: {}", zuda_gl::egl_error_name(eglGetError()));
  }
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == static_cast<xcb_visualid_t>(id)) {
        return WindowVisual{visuals.data->visual_id, depths.data->depth};
      }
    }
  }
  return xstd::fail("the screen has no visual 0x{:x}, which the EGL configuration renders with", id);
}

zuda_gl::WindowSurfaceFactory window_surface(xcb_window_t window) {
  return [window](EGLDisplay display, EGLConfig config) -> xstd::Result<EGLSurface> {
    // The X11 platform takes a pointer to the window's id.
    Window native = window;
    const EGLSurface surface = eglCreatePlatformWindowSurface(display, config, &native, nullptr);
    if (surface == EGL_NO_SURFACE) {
      return xstd::fail("eglCreatePlatformWindowSurface failed: {}", zuda_gl::egl_error_name(eglGetError()));
    }
    return surface;
  };
}

}  // namespace zuda_x11
