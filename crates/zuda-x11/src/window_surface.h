#pragma once

// How an X window reaches the renderer: the window is made with the visual
// of an EGL configuration (the device's own, or for a background that shows
// through, one whose visual carries alpha), and its EGL surface is made by the
// factory the renderer calls (zuda_gl::GlRenderer::for_window).

#include <EGL/egl.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "xstd/error.h"
#include "zuda_gl/gl_renderer.h"

namespace zuda_x11 {

struct WindowVisual {
  xcb_visualid_t id = 0;
  std::uint8_t depth = 0;
};

// What a window is made with: the configuration of its surface and of its
// renderer's context, and the X visual that configuration renders with.
struct WindowTarget {
  EGLConfig config = nullptr;
  WindowVisual visual;
};

// The X visual EGL renders `config` with, found among `screen`'s.
xstd::Result<WindowVisual> visual_of(EGLDisplay display, EGLConfig config, const xcb_screen_t& screen);

// A window configuration EGL offers, with its alpha bits and its visual on
// the screen (depth 0: the screen has no such visual).
struct OfferedConfig {
  EGLConfig config = nullptr;
  EGLint alpha_size = 0;
  WindowVisual visual;
};

// The 8-bit RGBA window configurations of OpenGL `display` offers, in its
// order of preference.
std::vector<OfferedConfig> offered_window_configs(EGLDisplay display, const xcb_screen_t& screen);

// The first offered configuration a background can show through: 8 bits of
// alpha rendered to a 32-bit (ARGB) visual. None when the server has none.
std::optional<WindowTarget> see_through_target(std::span<const OfferedConfig> offered);

// Makes `window`'s EGL surface on the display and configuration the renderer
// gives it.
zuda_gl::WindowSurfaceFactory window_surface(xcb_window_t window);

}  // namespace zuda_x11
