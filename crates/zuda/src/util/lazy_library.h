#pragma once

// LazyLibrary: a shared library opened by the code that first needs it, not
// when the program starts. The image libraries of rarely seen formats (TIFF,
// AVIF) and the SVG renderer (librsvg with cairo, pango and their own
// dependencies) would otherwise cost every start their loading and
// relocation, and every process their mapped pages, whether or not it ever
// shows such an image.
//
// Each user keeps a table of the functions it calls, typed from the library's
// own header, and looks it up once:
//
//   struct AvifFunctions { decltype(&avifDecoderCreate) decoder_create; … };
//   const xstd::Result<AvifFunctions>& avif() {
//     static const auto functions = [] -> xstd::Result<AvifFunctions> {
//       const LazyLibrary library = XTRY(LazyLibrary::open(ZUDA_SONAME_AVIF));
//       return AvifFunctions{XTRY(library.function<…>("avifDecoderCreate")), …};
//     }();
//     return functions;
//   }
//
// A library that cannot be opened fails the decode that needed it, with an
// error naming the library. Libraries are never closed: the functions stay
// valid for the life of the process.
//
// Threads: any.

#include <dlfcn.h>

#include "xstd/error.h"

namespace zuda::util {

class LazyLibrary {
 public:
  static xstd::Result<LazyLibrary> open(const char* soname) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return xstd::fail("{} could not be loaded: {}", soname, ::dlerror());
    return LazyLibrary(soname, handle);
  }

  template <typename Function>
  xstd::Result<Function> function(const char* name) const {
    void* found = ::dlsym(handle_, name);
    if (found == nullptr) return xstd::fail("{} has no function {}", soname_, name);
    return reinterpret_cast<Function>(found);
  }

 private:
  LazyLibrary(const char* soname, void* handle) : soname_(soname), handle_(handle) {}

  const char* soname_;
  void* handle_;
};

}  // namespace zuda::util
