#pragma once

// LazyLibrary: a shared library opened by the code that first needs it, not
// when the program starts. A library linked to the executable costs every
// start its loading and relocation (and those of everything it depends on),
// and every process its mapped pages, whether or not the process ever uses it:
// the image libraries of rarely seen formats, the SVG renderer, the audio
// output, the PDF reader, the updater's archive reader, the HTTP client's
// libcurl.
//
// Each user keeps a table of the functions it calls, typed from the library's
// own header, and looks it up once:
//
//   struct AvifFunctions { decltype(&avifDecoderCreate) decoder_create; … };
//   const xstd::Result<AvifFunctions>& avif() {
//     static const auto functions = [] -> xstd::Result<AvifFunctions> {
//       const LazyLibrary library = XTRY(LazyLibrary::open(ZUDA_SONAME_AVIF));
//       return AvifFunctions{XTRY(XSTD_LAZY_FUNCTION(library, avifDecoderCreate)), …};
//     }();
//     return functions;
//   }
//
// XSTD_LAZY_FUNCTION names the function once: its type comes from the
// library's header and its symbol from the same name, so the two cannot
// drift apart.
//
// `open` takes a library's file name: its SONAME (lomira_soname in CMake), or
// a module of ours found on the run path (lomira_lazy_module). A library with a
// C++ interface is reached through such a module: a small shared library of
// ours that links it and offers the one C function its user calls.
//
// A library that cannot be opened fails the call that needed it, with an
// error naming the library. Libraries are never closed: the functions stay
// valid for the life of the process.
//
// Threads: any.

#include <dlfcn.h>

#include "xstd/error.h"

namespace xstd {

class LazyLibrary {
 public:
  static Result<LazyLibrary> open(const char* file) {
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return fail("{} could not be loaded: {}", file, ::dlerror());
    return LazyLibrary(file, handle);
  }

  template <typename Function>
  Result<Function> function(const char* name) const {
    void* found = ::dlsym(handle_, name);
    if (found == nullptr) return fail("{} has no function {}", file_, name);
    return reinterpret_cast<Function>(found);
  }

 private:
  LazyLibrary(const char* file, void* handle) : file_(file), handle_(handle) {}

  const char* file_;
  void* handle_;
};

}  // namespace xstd

// Looks up `name` in `library`, typed as the library's header declares it.
#define XSTD_LAZY_FUNCTION(library, name) (library).function<decltype(&name)>(#name)
