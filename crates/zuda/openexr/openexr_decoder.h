#pragma once

// The OpenEXR decoder: a shared module of its own (zuda-openexr.so) that links
// the OpenEXR libraries and decodes through one C function. The image decoder
// opens it at the first OpenEXR image (xstd::LazyLibrary): OpenEXR's C++
// libraries would otherwise be loaded and relocated by every start.

#include <cstddef>
#include <cstdint>

extern "C" {

// Gives the 8-bit BGRA pixels, rows top first, for an image of width × height,
// or null to stop the decode (its reason stays with the caller).
using ZudaOpenExrFrame = unsigned char* (*)(void* context, std::uint64_t width, std::uint64_t height);

// Decodes an OpenEXR file's RGBA into the frame `frame` gives, linear values
// tone-mapped to sRGB bytes. Returns true, or false with why (NUL-terminated,
// cut to fit) in `error`, which is left empty when `frame` stopped the decode.
bool zuda_openexr_decode(const unsigned char* bytes, std::size_t size, ZudaOpenExrFrame frame, void* context,
                         char* error, std::size_t error_size);

}  // extern "C"
