#pragma once

// Real pixels for the headless platform's windows. By default a TestWindow's
// renderer draws nothing, so the framework's tests need no GPU; a test that
// wants to see what its windows show opts in:
//
//   auto platform = std::make_shared<zuda::testing::TestPlatform>();
//   zuda_gl::testing::use_gl_renderers(*platform);
//   … open a window, draw a frame …
//   RgbaImage shown = zuda_gl::testing::shown_image(*platform->windows().front());
//
// Each window then gets an offscreen GL renderer (on the test device) of its
// content size in device pixels; the windows of one platform share an
// instance buffer store. With LOMIRA_SCREENSHOT_DIR set, every frame a window
// presents is also written there, as "<test suite>.<test>-window<N>.png" (the
// latest frame of each window), for people to look at.

#include "xstd/error.h"
#include "zuda/testing/test_platform.h"
#include "zuda_gl/rgba_image.h"

namespace zuda_gl::testing {

void use_gl_renderers(zuda::testing::TestPlatform& platform);

// The last frame `window` presented. Fails for a window without a GL renderer.
xstd::Result<RgbaImage> shown_image(zuda::testing::TestWindow& window);

}  // namespace zuda_gl::testing
