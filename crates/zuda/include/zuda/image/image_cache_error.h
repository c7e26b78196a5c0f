#pragma once

// ImageCacheError: why an image could not be loaded. One load result is
// handed to every element that asked for the source, so the error is cheap
// to copy: every payload is shared or a small string.
//
//   General     "error: <message>"
//   Io          "IO error: <message>"
//   HttpStatus  "unexpected http status for <uri>: <code> <reason>, body: <first line>"
//   Asset       "asset error: <message>"
//   Decode      "image error: <message>"
//   Svg         "svg error: <message>"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "xstd/error.h"
#include "xstd/shared_string.h"

namespace zuda::image {

class ImageCacheError {
 public:
  struct General {
    std::shared_ptr<const xstd::Error> error;
  };
  struct Io {
    std::shared_ptr<const xstd::Error> error;
  };
  struct HttpStatus {
    xstd::SharedString uri;
    std::uint16_t status = 0;
    std::string reason;  // the status's standard reason phrase
    std::string body;    // the body's first line
  };
  struct Asset {
    xstd::SharedString message;
  };
  struct Decode {
    std::shared_ptr<const xstd::Error> error;
  };
  struct Svg {
    std::shared_ptr<const xstd::Error> error;
  };
  using Kind = std::variant<General, Io, HttpStatus, Asset, Decode, Svg>;

  // A general error becomes General.
  ImageCacheError(xstd::Error error);  // NOLINT(google-explicit-constructor)
  ImageCacheError(Kind kind) : kind_(std::move(kind)) {}  // NOLINT(google-explicit-constructor)

  static ImageCacheError io(xstd::Error error) { return Kind(Io{share(std::move(error))}); }
  static ImageCacheError decode(xstd::Error error) { return Kind(Decode{share(std::move(error))}); }
  static ImageCacheError svg(xstd::Error error) { return Kind(Svg{share(std::move(error))}); }
  static ImageCacheError asset(xstd::SharedString message) { return Kind(Asset{std::move(message)}); }

  const Kind& kind() const { return kind_; }
  // The display text.
  std::string message() const;

 private:
  static std::shared_ptr<const xstd::Error> share(xstd::Error error) {
    return std::make_shared<const xstd::Error>(std::move(error));
  }

  Kind kind_;
};

}  // namespace zuda::image
