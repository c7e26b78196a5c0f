/*
 * Gives the failures of fetching and decoding an image one error type and turns them into readable
 * text by visiting the variant in kind_.
 */
#include "zuda/image/image_cache_error.h"

#include <fmt/core.h>

#include "xstd/overloaded.h"

namespace zuda::image {

// Stores a plain xstd::Error as the General case, in the pointer-like form that message()
// dereferences.
ImageCacheError::ImageCacheError(xstd::Error error) : kind_(General{share(std::move(error))}) {}

std::string ImageCacheError::message() const {
  // There is no catch-all branch, so a new alternative of kind_ does not compile until it gets its
  // text here.
  return std::visit(xstd::Overloaded{
                        [](const General& e) { return fmt::format("error: {}", e.error->message()); },
                        [](const Io& e) { return fmt::format("IO error: {}", e.error->message()); },
                        [](const HttpStatus& e) {
                          return fmt::format("unexpected http status for {}: {} {}, body: {}", e.uri.view(), e.status,
                                             e.reason, e.body);
                        },
                        [](const Asset& e) { return fmt::format("asset error: {}", e.message.view()); },
                        [](const Decode& e) { return fmt::format("image error: {}", e.error->message()); },
                        [](const Svg& e) { return fmt::format("svg error: {}", e.error->message()); },
                    },
                    kind_);
}

}  // namespace zuda::image
