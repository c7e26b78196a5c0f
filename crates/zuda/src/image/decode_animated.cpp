// The animated formats: GIF through giflib, record by record so every image
// descriptor is checked before its pixels are read, and WebP through libwebp
// (its demuxer for animations, composed on transparent black).

#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "decoders.h"
#include "zuda/image/decode.h"

namespace zuda::image::decoders {
namespace {

struct GifInput {
  Bytes bytes;
  std::size_t at = 0;
};

int gif_read(GifFileType* file, GifByteType* buffer, int size) {
  auto* input = static_cast<GifInput*>(file->UserData);
  const std::size_t count = std::min(input->bytes.size() - input->at, static_cast<std::size_t>(std::max(size, 0)));
  std::memcpy(buffer, input->bytes.data() + input->at, count);
  input->at += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* file) const {
    int error = 0;
    DGifCloseFile(file, &error);
  }
};

std::unexpected<xstd::Error> gif_error(int code) {
  const char* text = GifErrorString(code);
  return xstd::fail(fmt::format("invalid GIF: {}", text != nullptr ? text : "unknown error"));
}

}  // namespace

xstd::Result<Frames> gif(Bytes bytes) {
  GifInput input{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&input, gif_read, &error));
  if (!file) return gif_error(error);
  const std::uint32_t width = static_cast<std::uint32_t>(std::max(file->SWidth, 0));
  const std::uint32_t height = static_cast<std::uint32_t>(std::max(file->SHeight, 0));
  XTRY(check_image_size(width, height));
  const std::size_t canvas_bytes = std::size_t{width} * height * 4;

  Frames frames;
  std::vector<std::uint8_t> canvas(canvas_bytes, 0);
  std::vector<GifByteType> indices;
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file.get(), &record) == GIF_ERROR) return gif_error(file->Error);
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(file.get(), &code, &extension) == GIF_ERROR) return gif_error(file->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= 4) {
        DGifExtensionToGCB(extension[0], extension + 1, &control);
      }
      while (extension != nullptr) {
        if (DGifGetExtensionNext(file.get(), &extension) == GIF_ERROR) return gif_error(file->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(file.get()) == GIF_ERROR) return gif_error(file->Error);
    const GifImageDesc& desc = file->Image;
    XTRY(check_animation_size(canvas_bytes, frames.size() + 1));
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
        std::uint64_t(desc.Left) + std::uint64_t(desc.Width) > width ||
        std::uint64_t(desc.Top) + std::uint64_t(desc.Height) > height) {
      return xstd::fail("invalid GIF: a frame lies outside the canvas");
    }
    const ColorMapObject* colors = desc.ColorMap != nullptr ? desc.ColorMap : file->SColorMap;
    if (colors == nullptr) return xstd::fail("invalid GIF: a frame has no colour table");

    indices.assign(std::size_t(desc.Width) * std::size_t(desc.Height), 0);
    if (desc.Interlace) {
      constexpr int kOffsets[] = {0, 4, 2, 1};
      constexpr int kSteps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int row = kOffsets[pass]; row < desc.Height; row += kSteps[pass]) {
          if (DGifGetLine(file.get(), indices.data() + std::size_t(row) * desc.Width, desc.Width) == GIF_ERROR) {
            return gif_error(file->Error);
          }
        }
      }
    } else {
      for (int row = 0; row < desc.Height; ++row) {
        if (DGifGetLine(file.get(), indices.data() + std::size_t(row) * desc.Width, desc.Width) == GIF_ERROR) {
          return gif_error(file->Error);
        }
      }
    }

    // The canvas before this frame, for "restore previous" disposal.
    std::vector<std::uint8_t> previous;
    if (control.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;
    for (int row = 0; row < desc.Height; ++row) {
      for (int column = 0; column < desc.Width; ++column) {
        const int index = indices[std::size_t(row) * desc.Width + column];
        if (index == control.TransparentColor || index >= colors->ColorCount) continue;
        const GifColorType& color = colors->Colors[index];
        std::uint8_t* pixel = canvas.data() + ((std::size_t(desc.Top + row) * width) + desc.Left + column) * 4;
        pixel[0] = color.Blue;
        pixel[1] = color.Green;
        pixel[2] = color.Red;
        pixel[3] = 255;
      }
    }
    frames.push_back(Frame{width, height, canvas,
                           FrameDelay{static_cast<std::uint32_t>(std::max(control.DelayTime, 0)) * 10, 1}});

    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int row = 0; row < desc.Height; ++row) {
        std::uint8_t* start = canvas.data() + ((std::size_t(desc.Top + row) * width) + desc.Left) * 4;
        std::fill(start, start + std::size_t(desc.Width) * 4, 0);
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = std::move(previous);
    }
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  }
  if (frames.size() == 0) return xstd::fail("invalid GIF: no frames");
  return frames;
}

xstd::Result<Frames> webp(Bytes bytes) {
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    return xstd::fail("invalid WebP: unreadable header");
  }
  if (!features.has_animation) {
    Frame frame = XTRY(still_frame(std::uint64_t(std::max(features.width, 0)), std::uint64_t(std::max(features.height, 0))));
    const int stride = static_cast<int>(frame.width) * 4;
    if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), frame.bgra.data(), frame.bgra.size(), stride) == nullptr) {
      return xstd::fail("invalid WebP: the image could not be decoded");
    }
    return one(std::move(frame));
  }

  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return xstd::fail("invalid WebP: no decoder");
  options.color_mode = MODE_BGRA;  // straight alpha; the canvas starts transparent black
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                             WebPAnimDecoderDelete);
  if (!decoder) return xstd::fail("invalid WebP: unreadable animation");
  WebPAnimInfo info{};
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return xstd::fail("invalid WebP: unreadable animation");
  XTRY(check_image_size(info.canvas_width, info.canvas_height));
  const std::size_t frame_bytes = std::size_t{info.canvas_width} * info.canvas_height * 4;
  XTRY(check_animation_size(frame_bytes, info.frame_count));

  Frames frames;
  int previous_timestamp = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
      return xstd::fail("invalid WebP: a frame could not be decoded");
    }
    const std::uint32_t delay = static_cast<std::uint32_t>(std::max(timestamp - previous_timestamp, 0));
    previous_timestamp = timestamp;
    frames.push_back(Frame{info.canvas_width, info.canvas_height, std::vector<std::uint8_t>(pixels, pixels + frame_bytes),
                           FrameDelay{delay, 1}});
  }
  if (frames.size() == 0) return xstd::fail("invalid WebP: no frames");
  return frames;
}

}  // namespace zuda::image::decoders
