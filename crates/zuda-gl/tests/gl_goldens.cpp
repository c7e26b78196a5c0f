// The golden images' folder, a path of the checkout: defined in this file
// alone, so the test files that compare with goldens compile the same in
// every checkout.

#include "gl_support.h"

namespace zuda_gl {

const std::filesystem::path kGoldens = ZUDA_GL_GOLDENS_DIR;

}  // namespace zuda_gl
