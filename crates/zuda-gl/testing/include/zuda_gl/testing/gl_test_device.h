#pragma once

// The GL device pixel tests and benchmarks render with: the process's
// surfaceless device, forced onto Mesa's software rasteriser (llvmpipe) so
// pixels do not depend on the machine's GPU, with Mesa's shader cache kept in
// the build tree. The first call sets the environment up and opens the
// device; later calls return the same one. A machine where it cannot be
// opened stops the program with the reason.

#include <memory>

#include "zuda_gl/device.h"

namespace zuda_gl::testing {

std::shared_ptr<Device> test_device();

// The environment test_device sets up before opening the device: llvmpipe,
// and the shader cache in the build tree. For processes that open their own.
void set_up_test_rendering();

}  // namespace zuda_gl::testing
