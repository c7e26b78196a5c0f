/*
 * Answers a screen capture request with a task already finished, holding the kNoScreenCapture
 * error.
 */
#include "zuda/platform/platform.h"

namespace zuda::platform {

future::Task<ScreenCaptureSources> Platform::screen_capture_sources() {
  return future::Task<ScreenCaptureSources>::ready(std::unexpected(xstd::Error(std::string(kNoScreenCapture))));
}

}  // namespace zuda::platform
