#pragma once

// Where an image element gets its image from: an Image already in memory, or
// a URI that the window's image loading fetches when the element is drawn.
// Copies share the image and the URI text.

#include <memory>
#include <utility>
#include <variant>

#include "xlog/fatal.h"
#include "xstd/shared_uri.h"
#include "zuda/image/image.h"

namespace zuda::image {

class ImageSource {
 public:
  // A null image stops the program.
  explicit ImageSource(std::shared_ptr<const Image> image) : source_(std::move(image)) {
    if (!std::get<0>(source_)) xlog::fatal("an ImageSource needs an image");
  }
  explicit ImageSource(xstd::SharedUri uri) : source_(std::move(uri)) {}

  // The image, or null for a URI source.
  const Image* image() const {
    const auto* image = std::get_if<std::shared_ptr<const Image>>(&source_);
    return image ? image->get() : nullptr;
  }
  // The URI, or null for an image source.
  const xstd::SharedUri* uri() const { return std::get_if<xstd::SharedUri>(&source_); }

 private:
  std::variant<std::shared_ptr<const Image>, xstd::SharedUri> source_;
};

}  // namespace zuda::image
