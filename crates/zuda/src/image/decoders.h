#pragma once

// One decoder per format, each giving straight BGRA frames.

#include <cstdint>
#include <span>

#include "xstd/error.h"
#include "zuda/image/render_image.h"

namespace zuda::image::decoders {

using Bytes = std::span<const std::uint8_t>;

xstd::Result<Frames> png(Bytes bytes);
xstd::Result<Frames> jpeg(Bytes bytes);
xstd::Result<Frames> gif(Bytes bytes);
xstd::Result<Frames> webp(Bytes bytes);
xstd::Result<Frames> tiff(Bytes bytes);
xstd::Result<Frames> avif(Bytes bytes);
xstd::Result<Frames> openexr(Bytes bytes);
xstd::Result<Frames> qoi(Bytes bytes);
xstd::Result<Frames> bmp(Bytes bytes);
xstd::Result<Frames> ico(Bytes bytes);

// One still frame of `width` x `height` with its pixels zeroed, after the size
// check.
xstd::Result<Frame> still_frame(std::uint64_t width, std::uint64_t height);
Frames one(Frame frame);

}  // namespace zuda::image::decoders
