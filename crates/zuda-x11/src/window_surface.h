#pragma once

// How an X window reaches the renderer: the window is made with the visual
// of the device's configuration, and its EGL surface is made by the factory
// the renderer calls (zuda_gl::GlRenderer::for_window).

#include <EGL/egl.h>
#include <xcb/xcb.h>

#include <cstdint>

#include "xstd/error.h"
#include "zuda_gl/gl_renderer.h"

namespace zuda_x11 {

struct WindowVisual {
  xcb_visualid_t id = 0;
  std::uint8_t depth = 0;
};

// The X visual EGL renders `config` with, found among `screen`'s.
xstd::Result<WindowVisual> visual_of(EGLDisplay display, EGLConfig config, const xcb_screen_t& screen);

// Makes `window`'s EGL surface on the display and configuration the renderer
// gives it.
zuda_gl::WindowSurfaceFactory window_surface(xcb_window_t window);

}  // namespace zuda_x11
