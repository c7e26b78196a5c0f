/*
 * Pairs EGL configurations with the X visuals they render with, and makes window surfaces from
 * them. offered_window_configs lists the candidates with their visuals, and see_through_target
 * picks one with alpha from that list. visual_of looks up the visual of a single configuration and
 * reports an error when the screen lacks it. The pairing matters because an X window's visual is
 * fixed at creation and must match the configuration its surface uses.
 */
#include "window_surface.h"

#include <EGL/eglext.h>
#include <X11/X.h>

#include <array>

namespace zuda_x11 {

namespace {

// The 32 bits of an ARGB visual: 8 each for red, green, blue and alpha.
constexpr std::uint8_t kArgbDepth = 32;
constexpr EGLint kAlphaBits = 8;

// The depth is recorded on the outer list, not in the visual itself, so the walk goes depth by
// depth to return both.
std::optional<WindowVisual> screen_visual(const xcb_screen_t& screen, xcb_visualid_t id) {
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == id) return WindowVisual{visuals.data->visual_id, depths.data->depth};
    }
  }
  return std::nullopt;
}

}  // namespace

xstd::Result<WindowVisual> visual_of(EGLDisplay display, EGLConfig config, const xcb_screen_t& screen) {
  EGLint id = 0;
  if (eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id) != EGL_TRUE) {
    return xstd::fail("reading the EGL configuration's visual failed: {}", zuda_gl::egl_error_name(eglGetError()));
  }
  if (auto visual = screen_visual(screen, static_cast<xcb_visualid_t>(id))) return *visual;
  return xstd::fail("the screen has no visual 0x{:x}, which the EGL configuration renders with", id);
}

std::vector<OfferedConfig> offered_window_configs(EGLDisplay display, const xcb_screen_t& screen) {
  // Six name and value pairs plus the EGL_NONE that ends the list make 13. The colour sizes are
  // minimums, so deeper configurations can come back too.
  const std::array<EGLint, 13> attributes = {
      EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
      EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, kAlphaBits, EGL_NONE,
  };
  EGLint count = 0;
  // The first call only counts; the second fills the array and may lower the count, hence the
  // resize.
  if (eglChooseConfig(display, attributes.data(), nullptr, 0, &count) != EGL_TRUE || count <= 0) return {};
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  if (eglChooseConfig(display, attributes.data(), configs.data(), count, &count) != EGL_TRUE) return {};
  configs.resize(static_cast<std::size_t>(count));

  std::vector<OfferedConfig> offered;
  for (EGLConfig config : configs) {
    OfferedConfig each;
    each.config = config;
    EGLint id = 0;
    eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &each.alpha_size);
    if (eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id) == EGL_TRUE) {
      // A configuration without a visual on this screen stays in the list, with a default
      // WindowVisual.
      each.visual = screen_visual(screen, static_cast<xcb_visualid_t>(id)).value_or(WindowVisual{});
    }
    offered.push_back(each);
  }
  return offered;
}

// The first match wins, in the order EGL returned. Both checks are needed: alpha in the
// configuration does not by itself mean a 32-bit visual.
std::optional<WindowTarget> see_through_target(std::span<const OfferedConfig> offered) {
  for (const OfferedConfig& each : offered) {
    if (each.alpha_size == kAlphaBits && each.visual.depth == kArgbDepth) return WindowTarget{each.config, each.visual};
  }
  return std::nullopt;
}

// The id is captured by value, so the factory can be called after this function returns.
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
