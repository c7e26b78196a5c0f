// The animated formats: GIF through giflib, record by record so every image
// descriptor is checked before its pixels are read, and WebP through libwebp
// (its demuxer for animations, composed on transparent black). Each library
// is opened at the first image of its format.

#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "decoders.h"
#include "xstd/lazy_library.h"
#include "zuda/image/decode.h"

namespace zuda::image::decoders {
namespace {

struct GifFunctions {
  decltype(&DGifOpen) open;
  decltype(&DGifCloseFile) close_file;
  decltype(&GifErrorString) error_string;
  decltype(&DGifGetRecordType) get_record_type;
  decltype(&DGifGetExtension) get_extension;
  decltype(&DGifGetExtensionNext) get_extension_next;
  decltype(&DGifExtensionToGCB) extension_to_gcb;
  decltype(&DGifGetImageDesc) get_image_desc;
  decltype(&DGifGetLine) get_line;
};

const xstd::Result<GifFunctions>& gif_functions() {
  // The static runs its initialiser once, even when threads race for it. A failed open or lookup
  // is stored as well, so later calls return the same error without trying again.
  static const xstd::Result<GifFunctions> functions = []() -> xstd::Result<GifFunctions> {
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_GIF));
    return GifFunctions{
        .open = XTRY(XSTD_LAZY_FUNCTION(library, DGifOpen)),
        .close_file = XTRY(XSTD_LAZY_FUNCTION(library, DGifCloseFile)),
        .error_string = XTRY(XSTD_LAZY_FUNCTION(library, GifErrorString)),
        .get_record_type = XTRY(XSTD_LAZY_FUNCTION(library, DGifGetRecordType)),
        .get_extension = XTRY(XSTD_LAZY_FUNCTION(library, DGifGetExtension)),
        .get_extension_next = XTRY(XSTD_LAZY_FUNCTION(library, DGifGetExtensionNext)),
        .extension_to_gcb = XTRY(XSTD_LAZY_FUNCTION(library, DGifExtensionToGCB)),
        .get_image_desc = XTRY(XSTD_LAZY_FUNCTION(library, DGifGetImageDesc)),
        .get_line = XTRY(XSTD_LAZY_FUNCTION(library, DGifGetLine)),
    };
  }();
  return functions;
}

// libwebp's inline entry points call these with the header's ABI version.
struct WebPFunctions {
  decltype(&WebPGetFeaturesInternal) get_features;
  decltype(&WebPDecodeBGRAInto) decode_bgra_into;
};

const xstd::Result<WebPFunctions>& webp_functions() {
  static const xstd::Result<WebPFunctions> functions = []() -> xstd::Result<WebPFunctions> {
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_WEBP));
    return WebPFunctions{
        .get_features = XTRY(XSTD_LAZY_FUNCTION(library, WebPGetFeaturesInternal)),
        .decode_bgra_into = XTRY(XSTD_LAZY_FUNCTION(library, WebPDecodeBGRAInto)),
    };
  }();
  return functions;
}

// Kept apart from WebPFunctions because the animation calls are in a library of their own, which a
// still image doesn't need.
struct WebPDemuxFunctions {
  decltype(&WebPAnimDecoderOptionsInitInternal) options_init;
  decltype(&WebPAnimDecoderNewInternal) decoder_new;
  decltype(&WebPAnimDecoderGetInfo) get_info;
  decltype(&WebPAnimDecoderHasMoreFrames) has_more_frames;
  decltype(&WebPAnimDecoderGetNext) get_next;
  decltype(&WebPAnimDecoderDelete) decoder_delete;
};

// The demuxer, opened at the first animated WebP.
const xstd::Result<WebPDemuxFunctions>& webp_demux_functions() {
  static const xstd::Result<WebPDemuxFunctions> functions = []() -> xstd::Result<WebPDemuxFunctions> {
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_WEBPDEMUX));
    return WebPDemuxFunctions{
        .options_init = XTRY(XSTD_LAZY_FUNCTION(library, WebPAnimDecoderOptionsInitInternal)),
        .decoder_new = XTRY(XSTD_LAZY_FUNCTION(library, WebPAnimDecoderNewInternal)),
        .get_info = XTRY(XSTD_LAZY_FUNCTION(library, WebPAnimDecoderGetInfo)),
        .has_more_frames = XTRY(XSTD_LAZY_FUNCTION(library, WebPAnimDecoderHasMoreFrames)),
        .get_next = XTRY(XSTD_LAZY_FUNCTION(library, WebPAnimDecoderGetNext)),
        .decoder_delete = XTRY(XSTD_LAZY_FUNCTION(library, WebPAnimDecoderDelete)),
    };
  }();
  return functions;
}

struct GifInput {
  Bytes bytes;
  std::size_t at = 0;
};

// Serves giflib's reads from memory. Near the end of the input it returns fewer bytes than asked,
// and then 0: with 3 bytes left, a request for 10 copies 3.
int gif_read(GifFileType* file, GifByteType* buffer, int size) {
  auto* input = static_cast<GifInput*>(file->UserData);
  // A negative size becomes 0 before the cast, which would otherwise turn it into a huge count.
  const std::size_t count = std::min(input->bytes.size() - input->at, static_cast<std::size_t>(std::max(size, 0)));
  std::memcpy(buffer, input->bytes.data() + input->at, count);
  input->at += count;
  return static_cast<int>(count);
}

// Lets a unique_ptr close the file on early returns too; the close error has nowhere to go and is
// ignored.
struct GifCloser {
  decltype(&DGifCloseFile) close_file;
  void operator()(GifFileType* file) const {
    int error = 0;
    close_file(file, &error);
  }
};

std::unexpected<xstd::Error> gif_error(const GifFunctions& giflib, int code) {
  const char* text = giflib.error_string(code);
  return xstd::fail(fmt::format("invalid GIF: {}", text != nullptr ? text : "unknown error"));
}

}  // namespace

// Walks the records in file order, painting images onto one canvas and saving a full copy of it
// after each image. A graphics control extension applies to the image that follows it, so its
// values wait in control until that image is done. An error on the way fails the whole decode and
// discards the frames read so far.
xstd::Result<Frames> gif(Bytes bytes) {
  const GifFunctions giflib = XTRY(gif_functions());
  GifInput input{bytes};
  int error = 0;
  // giflib keeps the pointer to input for its reads, so input is declared first and outlives the
  // file.
  std::unique_ptr<GifFileType, GifCloser> file(giflib.open(&input, gif_read, &error), GifCloser{giflib.close_file});
  if (!file) return gif_error(giflib, error);
  // A negative size becomes 0, which check_image_size then refuses.
  const std::uint32_t width = static_cast<std::uint32_t>(std::max(file->SWidth, 0));
  const std::uint32_t height = static_cast<std::uint32_t>(std::max(file->SHeight, 0));
  XTRY(check_image_size(width, height));
  const std::size_t canvas_bytes = std::size_t{width} * height * 4;

  Frames frames;
  // Zero bytes are transparent black, so areas no frame paints stay transparent.
  std::vector<std::uint8_t> canvas(canvas_bytes, 0);
  std::vector<GifByteType> indices;
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (giflib.get_record_type(file.get(), &record) == GIF_ERROR) return gif_error(giflib, file->Error);
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (giflib.get_extension(file.get(), &code, &extension) == GIF_ERROR) return gif_error(giflib, file->Error);
      // The first byte is the length of the block and the data starts after it; a graphics control
      // block needs four data bytes.
      if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= 4) {
        giflib.extension_to_gcb(extension[0], extension + 1, &control);
      }
      // The remaining sub-blocks have to be read through before the next record can be found;
      // giflib sets the pointer to null at the end.
      while (extension != nullptr) {
        if (giflib.get_extension_next(file.get(), &extension) == GIF_ERROR) return gif_error(giflib, file->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (giflib.get_image_desc(file.get()) == GIF_ERROR) return gif_error(giflib, file->Error);
    const GifImageDesc& desc = file->Image;
    // Counts the frame about to be added, before memory for it is taken, since each one stores a
    // whole canvas however small its image is.
    XTRY(check_animation_size(canvas_bytes, frames.size() + 1));
    // Keeps the pixel writes below inside the canvas. The sums are made in 64 bits so that they
    // can't wrap: left 90 with width 20 on a canvas 100 wide gives 110 and is refused.
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
        std::uint64_t(desc.Left) + std::uint64_t(desc.Width) > width ||
        std::uint64_t(desc.Top) + std::uint64_t(desc.Height) > height) {
      return xstd::fail("invalid GIF: a frame lies outside the canvas");
    }
    const ColorMapObject* colors = desc.ColorMap != nullptr ? desc.ColorMap : file->SColorMap;
    if (colors == nullptr) return xstd::fail("invalid GIF: a frame has no colour table");

    indices.assign(std::size_t(desc.Width) * std::size_t(desc.Height), 0);
    // Interlaced rows arrive in four passes and are stored at their final place. For 10 rows the
    // order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
      constexpr int kOffsets[] = {0, 4, 2, 1};
      constexpr int kSteps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int row = kOffsets[pass]; row < desc.Height; row += kSteps[pass]) {
          if (giflib.get_line(file.get(), indices.data() + std::size_t(row) * desc.Width, desc.Width) == GIF_ERROR) {
            return gif_error(giflib, file->Error);
          }
        }
      }
    } else {
      for (int row = 0; row < desc.Height; ++row) {
        if (giflib.get_line(file.get(), indices.data() + std::size_t(row) * desc.Width, desc.Width) == GIF_ERROR) {
          return gif_error(giflib, file->Error);
        }
      }
    }

    // The canvas before this frame, for "restore previous" disposal.
    std::vector<std::uint8_t> previous;
    if (control.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;
    for (int row = 0; row < desc.Height; ++row) {
      for (int column = 0; column < desc.Width; ++column) {
        const int index = indices[std::size_t(row) * desc.Width + column];
        // Transparent pixels and indices outside the table leave the canvas as it was.
        if (index == control.TransparentColor || index >= colors->ColorCount) continue;
        const GifColorType& color = colors->Colors[index];
        // On a canvas 10 wide, a frame at left 3, top 2 puts its row 1, column 4 at pixel 37, so
        // at byte 148.
        std::uint8_t* pixel = canvas.data() + ((std::size_t(desc.Top + row) * width) + desc.Left + column) * 4;
        pixel[0] = color.Blue;
        pixel[1] = color.Green;
        pixel[2] = color.Red;
        pixel[3] = 255;
      }
    }
    // GIF delays count hundredths of a second, so 5 becomes 50 milliseconds over 1.
    frames.push_back(Frame{width, height, canvas,
                           FrameDelay{static_cast<std::uint32_t>(std::max(control.DelayTime, 0)) * 10, 1}});

    // Disposal comes after the frame was saved, so it shows from the next frame on. Background
    // disposal clears the frame's rectangle to transparent, not to the file's background colour.
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int row = 0; row < desc.Height; ++row) {
        std::uint8_t* start = canvas.data() + ((std::size_t(desc.Top + row) * width) + desc.Left) * 4;
        std::fill(start, start + std::size_t(desc.Width) * 4, 0);
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = std::move(previous);
    }
    // Without this reset, an image that has no control extension would inherit the delay,
    // transparency and disposal of the one before.
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  }
  if (frames.size() == 0) return xstd::fail("invalid GIF: no frames");
  return frames;
}

// Reads the header first and then takes one of two ways: a still image is decoded straight into
// its frame, and an animation goes through the demuxer, which hands out composed canvases one by
// one.
xstd::Result<Frames> webp(Bytes bytes) {
  const WebPFunctions libwebp = XTRY(webp_functions());
  WebPBitstreamFeatures features{};
  if (libwebp.get_features(bytes.data(), bytes.size(), &features, WEBP_DECODER_ABI_VERSION) != VP8_STATUS_OK) {
    return xstd::fail("invalid WebP: unreadable header");
  }
  if (!features.has_animation) {
    Frame frame = XTRY(still_frame(std::uint64_t(std::max(features.width, 0)), std::uint64_t(std::max(features.height, 0))));
    const int stride = static_cast<int>(frame.width) * 4;
    if (libwebp.decode_bgra_into(bytes.data(), bytes.size(), frame.bgra.data(), frame.bgra.size(), stride) == nullptr) {
      return xstd::fail("invalid WebP: the image could not be decoded");
    }
    return one(std::move(frame));
  }

  const WebPDemuxFunctions demux = XTRY(webp_demux_functions());
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!demux.options_init(&options, WEBP_DEMUX_ABI_VERSION)) return xstd::fail("invalid WebP: no decoder");
  options.color_mode = MODE_BGRA;  // straight alpha; the canvas starts transparent black
  options.use_threads = 0;
  // The decoder refers to the input while it works, so the bytes have to outlive it.
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
      demux.decoder_new(&data, &options, WEBP_DEMUX_ABI_VERSION), demux.decoder_delete);
  if (!decoder) return xstd::fail("invalid WebP: unreadable animation");
  WebPAnimInfo info{};
  if (!demux.get_info(decoder.get(), &info)) return xstd::fail("invalid WebP: unreadable animation");
  XTRY(check_image_size(info.canvas_width, info.canvas_height));
  const std::size_t frame_bytes = std::size_t{info.canvas_width} * info.canvas_height * 4;
  // The announced frame count is tested ahead of decoding, so an oversized animation fails before
  // a frame is copied.
  XTRY(check_animation_size(frame_bytes, info.frame_count));

  Frames frames;
  int previous_timestamp = 0;
  while (demux.has_more_frames(decoder.get())) {
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!demux.get_next(decoder.get(), &pixels, &timestamp)) {
      return xstd::fail("invalid WebP: a frame could not be decoded");
    }
    // Timestamps mark the end of a frame in milliseconds from the start, so 100 and then 250 give
    // delays of 100 and 150. One that goes backwards gives 0.
    const std::uint32_t delay = static_cast<std::uint32_t>(std::max(timestamp - previous_timestamp, 0));
    previous_timestamp = timestamp;
    // The pixels belong to the decoder, which reuses the buffer for the next frame, so they are
    // copied out.
    frames.push_back(Frame{info.canvas_width, info.canvas_height, std::vector<std::uint8_t>(pixels, pixels + frame_bytes),
                           FrameDelay{delay, 1}});
  }
  if (frames.size() == 0) return xstd::fail("invalid WebP: no frames");
  return frames;
}

}  // namespace zuda::image::decoders
