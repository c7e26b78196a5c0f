// The decoders over the system's image libraries: PNG, JPEG, TIFF, AVIF,
// OpenEXR. Each reads the header first and checks the size before it
// allocates pixels.

#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <tiffio.h>
#include <avif/avif.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <mutex>
#include <string>

#include "decoders.h"
#include "openexr_decoder.h"
#include "xstd/lazy_library.h"
#include "zuda/image/decode.h"

namespace zuda::image::decoders {

// --- PNG, through libpng's simplified API ----------------------------------

xstd::Result<Frames> png(Bytes bytes) {
  // libpng expects the structure zeroed, with the version set, before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Puts libpng's message into the error and releases what libpng holds for the image.
  const auto fail = [&](std::string_view what) {
    std::string message = fmt::format("{}: {}", what, image.message);
    png_image_free(&image);
    return xstd::fail(std::move(message));
  };
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fail("invalid PNG");
  // Set between the two calls: the first fills in the file's own format, and the second converts
  // to whatever stands here, so grey, palette and 16-bit files come out as four bytes per pixel
  // too.
  image.format = PNG_FORMAT_BGRA;
  auto frame = still_frame(image.width, image.height);
  if (!frame) {
    // The size was refused before the final read, so the read state has to be released by hand.
    png_image_free(&image);
    return std::unexpected(std::move(frame.error()));
  }
  // A row stride of 0 means rows without gaps, which is how the frame is laid out. This call
  // releases libpng's state itself, so the success path needs no free.
  if (!png_image_finish_read(&image, nullptr, frame->bgra.data(), 0, nullptr)) return fail("invalid PNG");
  return one(std::move(*frame));
}

// --- JPEG, through libjpeg-turbo (the first JPEG) ---------------------------

namespace {

// The entry points are typed from the library's header with decltype, so a pointer cannot drift
// from its declaration. The functions below call the library only through these.
struct JpegFunctions {
  decltype(&jpeg_std_error) std_error;
  decltype(&jpeg_CreateDecompress) create_decompress;
  decltype(&jpeg_mem_src) mem_src;
  decltype(&jpeg_read_header) read_header;
  decltype(&jpeg_start_decompress) start_decompress;
  decltype(&jpeg_read_scanlines) read_scanlines;
  decltype(&jpeg_finish_decompress) finish_decompress;
  decltype(&jpeg_destroy_decompress) destroy_decompress;
};

// libjpeg, opened at the first JPEG.
const xstd::Result<JpegFunctions>& jpeg_functions() {
  // The static is initialised once, even with several threads arriving together. A failure to load
  // is kept as well, so later images get the same error without another attempt.
  static const xstd::Result<JpegFunctions> functions = []() -> xstd::Result<JpegFunctions> {
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_JPEG));
    return JpegFunctions{
        .std_error = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_std_error)),
        .create_decompress = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_CreateDecompress)),
        .mem_src = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_mem_src)),
        .read_header = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_read_header)),
        .start_decompress = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_start_decompress)),
        .read_scanlines = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_read_scanlines)),
        .finish_decompress = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_finish_decompress)),
        .destroy_decompress = XTRY(XSTD_LAZY_FUNCTION(library, jpeg_destroy_decompress)),
    };
  }();
  return functions;
}

// The manager must stay the first member: libjpeg hands back only a pointer to it, and jpeg_fail
// casts that pointer to the whole structure.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect its error handler to return. This one stores the text in the structure
// and jumps back to the setjmp in jpeg, where the text becomes the error.
[[noreturn]] void jpeg_fail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Swallows warnings and trace messages. Damage that libjpeg can work around is only a warning to
// it, so such a file still gives an image.
void jpeg_quiet(j_common_ptr, int) {}

}  // namespace

xstd::Result<Frames> jpeg(Bytes bytes) {
  // Takes a copy of the pointers, and returns early if the library could not be loaded.
  const JpegFunctions libjpeg = XTRY(jpeg_functions());
  // Zeroed, so that destroying it after the jump is harmless even when creation itself failed.
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = libjpeg.std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.emit_message = jpeg_quiet;
  // Everything that needs destroying lives outside the jump's reach.
  xstd::Result<Frame> frame = xstd::fail("invalid JPEG");
  std::string failure;
  // Returns 0 when first called, and 1 when jpeg_fail jumps here. It has to come before any
  // libjpeg call that can fail, because the jump needs a filled buffer.
  if (setjmp(errors.jump) != 0) {
    failure = fmt::format("invalid JPEG: {}", errors.message);
  } else {
    // The version and the structure size let libjpeg refuse a caller built against a different
    // layout; that refusal arrives through the jump too.
    libjpeg.create_decompress(&info, JPEG_LIB_VERSION, sizeof info);
    // libjpeg reads straight from these bytes, so they must stay alive until decoding is done.
    libjpeg.mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    libjpeg.read_header(&info, TRUE);
    // Reading the header sets a default output colour space, so this must come after it and before
    // decompression starts. The format is an extension of libjpeg-turbo, which fills the alpha
    // byte with 255.
    info.out_color_space = JCS_EXT_BGRA;
    frame = still_frame(info.image_width, info.image_height);
    // When the size is refused, decompression never starts, and destroying the object is all the
    // cleanup needed.
    if (frame) {
      libjpeg.start_decompress(&info);
      const std::size_t stride = std::size_t{frame->width} * 4;
      while (info.output_scanline < info.output_height) {
        // read_scanlines advances output_scanline, which both ends the loop and places the next
        // row. For a width of 100, row 3 starts at byte 1200.
        JSAMPROW row = frame->bgra.data() + stride * info.output_scanline;
        libjpeg.read_scanlines(&info, &row, 1);
      }
      libjpeg.finish_decompress(&info);
    }
  }
  // Reached after success, a refused size and a jump alike, so there is one place that releases
  // libjpeg's memory.
  libjpeg.destroy_decompress(&info);
  // Tested before the frame: after a jump the frame may hold only its starting error, while this
  // text has the actual cause.
  if (!failure.empty()) return xstd::fail(std::move(failure));
  if (!frame) return std::unexpected(std::move(frame.error()));
  return one(std::move(*frame));
}

// --- TIFF, through libtiff from memory --------------------------------------

namespace {

// The input and a read position, standing in for a file. libtiff gets a pointer to it as its
// handle and passes that to each callback below.
struct MemoryFile {
  Bytes bytes;
  toff_t at = 0;
};

tsize_t tiff_read(thandle_t handle, tdata_t buffer, tsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // A seek may have gone past the end. The comparison turns that into 0 bytes left instead of an
  // unsigned wrap.
  const toff_t left = file->at < file->bytes.size() ? file->bytes.size() - file->at : 0;
  const toff_t count = std::min<toff_t>(left, static_cast<toff_t>(size));
  std::memcpy(buffer, file->bytes.data() + file->at, count);
  file->at += count;
  return static_cast<tsize_t>(count);
}
// Nothing is ever written, as the file is opened for reading only.
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
  // The offset is unsigned, so a step back arrives as a huge number and the addition wraps to the
  // right place. The position is not limited here; tiff_read deals with one past the end.
  file->at = base + offset;
  return file->at;
}
// The bytes belong to the caller, so there is nothing to release.
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// Returning 0 says that mapping is not available, which leaves libtiff with the read and seek
// callbacks.
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

struct TiffFunctions {
  decltype(&TIFFClientOpen) client_open;
  decltype(&TIFFGetField) get_field;
  decltype(&TIFFReadRGBAImageOriented) read_rgba_image_oriented;
  decltype(&TIFFClose) close;
};

// libtiff, opened at the first TIFF. It reports through process-wide
// handlers that print; the decoder reports its own failure instead.
const xstd::Result<TiffFunctions>& tiff_functions() {
  static const xstd::Result<TiffFunctions> functions = []() -> xstd::Result<TiffFunctions> {
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_TIFF));
    // Both handlers are silenced before the pointers are handed out, so no TIFF is opened while
    // they still print.
    XTRY(XSTD_LAZY_FUNCTION(library, TIFFSetErrorHandler))(nullptr);
    XTRY(XSTD_LAZY_FUNCTION(library, TIFFSetWarningHandler))(nullptr);
    return TiffFunctions{
        .client_open = XTRY(XSTD_LAZY_FUNCTION(library, TIFFClientOpen)),
        .get_field = XTRY(XSTD_LAZY_FUNCTION(library, TIFFGetField)),
        .read_rgba_image_oriented = XTRY(XSTD_LAZY_FUNCTION(library, TIFFReadRGBAImageOriented)),
        .close = XTRY(XSTD_LAZY_FUNCTION(library, TIFFClose)),
    };
  }();
  return functions;
}

}  // namespace

xstd::Result<Frames> tiff(Bytes bytes) {
  const TiffFunctions libtiff = XTRY(tiff_functions());
  MemoryFile file{bytes};
  // "r" opens for reading and "m" turns off memory mapping. The handle points at a local, so the
  // TIFF must be closed on every path before this function returns.
  TIFF* tiff = libtiff.client_open("memory", "rm", &file, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                   tiff_map, tiff_unmap);
  if (tiff == nullptr) return xstd::fail("invalid TIFF");
  // TIFFGetField leaves its target alone when the tag is absent, so both start from a known 0.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  libtiff.get_field(tiff, TIFFTAG_IMAGEWIDTH, &width);
  libtiff.get_field(tiff, TIFFTAG_IMAGELENGTH, &height);
  auto frame = still_frame(width, height);
  if (!frame) {
    libtiff.close(tiff);
    return std::unexpected(std::move(frame.error()));
  }
  // RGBA words with red in the low byte: R, G, B, A in memory on this machine.
  auto* words = reinterpret_cast<std::uint32_t*>(frame->bgra.data());
  // Asks for the top row first, since libtiff's plain variant puts the bottom row first. The final
  // 0 lets it carry on after errors in the data instead of stopping at the first.
  const int read = libtiff.read_rgba_image_oriented(tiff, width, height, words, ORIENTATION_TOPLEFT, 0);
  libtiff.close(tiff);
  if (read == 0) return xstd::fail("invalid TIFF: the image could not be read");
  for (std::size_t i = 0; i < frame->bgra.size(); i += 4) {
    // The conversion runs in place: the word is copied out before its four bytes are overwritten
    // in the new order.
    const std::uint32_t word = words[i / 4];
    frame->bgra[i + 0] = static_cast<std::uint8_t>(TIFFGetB(word));
    frame->bgra[i + 1] = static_cast<std::uint8_t>(TIFFGetG(word));
    frame->bgra[i + 2] = static_cast<std::uint8_t>(TIFFGetR(word));
    frame->bgra[i + 3] = static_cast<std::uint8_t>(TIFFGetA(word));
  }
  return one(std::move(*frame));
}

// --- AVIF, through libavif (the first image) --------------------------------

namespace {

struct AvifFunctions {
  decltype(&avifDecoderCreate) decoder_create;
  decltype(&avifDecoderDestroy) decoder_destroy;
  decltype(&avifDecoderSetIOMemory) decoder_set_io_memory;
  decltype(&avifDecoderParse) decoder_parse;
  decltype(&avifDecoderNextImage) decoder_next_image;
  decltype(&avifRGBImageSetDefaults) rgb_image_set_defaults;
  decltype(&avifImageYUVToRGB) image_yuv_to_rgb;
  decltype(&avifResultToString) result_to_string;
};

// libavif (and the AV1 decoders under it), opened at the first AVIF.
const xstd::Result<AvifFunctions>& avif_functions() {
  static const xstd::Result<AvifFunctions> functions = []() -> xstd::Result<AvifFunctions> {
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_AVIF));
    return AvifFunctions{
        .decoder_create = XTRY(XSTD_LAZY_FUNCTION(library, avifDecoderCreate)),
        .decoder_destroy = XTRY(XSTD_LAZY_FUNCTION(library, avifDecoderDestroy)),
        .decoder_set_io_memory = XTRY(XSTD_LAZY_FUNCTION(library, avifDecoderSetIOMemory)),
        .decoder_parse = XTRY(XSTD_LAZY_FUNCTION(library, avifDecoderParse)),
        .decoder_next_image = XTRY(XSTD_LAZY_FUNCTION(library, avifDecoderNextImage)),
        .rgb_image_set_defaults = XTRY(XSTD_LAZY_FUNCTION(library, avifRGBImageSetDefaults)),
        .image_yuv_to_rgb = XTRY(XSTD_LAZY_FUNCTION(library, avifImageYUVToRGB)),
        .result_to_string = XTRY(XSTD_LAZY_FUNCTION(library, avifResultToString)),
    };
  }();
  return functions;
}

}  // namespace

xstd::Result<Frames> avif(Bytes bytes) {
  const AvifFunctions libavif = XTRY(avif_functions());
  // The deleter is the loaded library's own function, so each return below frees the decoder and
  // the image it owns.
  std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(libavif.decoder_create(),
                                                                      libavif.decoder_destroy);
  if (!decoder) return xstd::fail("invalid AVIF: no decoder");
  // Must be set before parsing, so that libavif itself turns down images with too many pixels.
  decoder->imageSizeLimit = static_cast<std::uint32_t>(kMaxImagePixels);
  // The bytes are not copied, so they must outlive the decoder. Parsing runs only if this
  // succeeds, and one check below reports either failure.
  avifResult result = libavif.decoder_set_io_memory(decoder.get(), bytes.data(), bytes.size());
  if (result == AVIF_RESULT_OK) result = libavif.decoder_parse(decoder.get());
  if (result != AVIF_RESULT_OK) return xstd::fail(fmt::format("invalid AVIF: {}", libavif.result_to_string(result)));
  // Parsing has read the container but decoded no picture, so the size is checked before the
  // costly AV1 work.
  auto frame = still_frame(decoder->image->width, decoder->image->height);
  if (!frame) return std::unexpected(std::move(frame.error()));
  result = libavif.decoder_next_image(decoder.get());
  if (result != AVIF_RESULT_OK) return xstd::fail(fmt::format("invalid AVIF: {}", libavif.result_to_string(result)));
  // The frame was sized from the parsed header, while the conversion below writes as many pixels
  // as the decoded image has. A larger image would run past the buffer.
  if (decoder->image->width != frame->width || decoder->image->height != frame->height) {
    return xstd::fail("invalid AVIF: the image size changed while decoding");
  }
  avifRGBImage rgb{};
  // Copies the size and depth from the image, so the fields below must be set after it.
  libavif.rgb_image_set_defaults(&rgb, decoder->image);
  rgb.format = AVIF_RGB_FORMAT_BGRA;
  // Images with 10 or 12 bits are reduced to 8; the row size below counts one byte per channel.
  rgb.depth = 8;
  // The conversion writes straight into the frame, which keeps ownership of the memory.
  rgb.pixels = frame->bgra.data();
  rgb.rowBytes = frame->width * 4;
  result = libavif.image_yuv_to_rgb(decoder->image, &rgb);
  if (result != AVIF_RESULT_OK) return xstd::fail(fmt::format("invalid AVIF: {}", libavif.result_to_string(result)));
  return one(std::move(*frame));
}

// --- OpenEXR, through the decoder's module (the first image) ----------------

namespace {

// The module offers a single function, looked up once. As with the libraries above, a failed load
// is remembered.
const xstd::Result<decltype(&zuda_openexr_decode)>& openexr_decoder() {
  static const auto decode = []() -> xstd::Result<decltype(&zuda_openexr_decode)> {
    const xstd::LazyLibrary module = XTRY(xstd::LazyLibrary::open(ZUDA_OPENEXR_MODULE));
    return XSTD_LAZY_FUNCTION(module, zuda_openexr_decode);
  }();
  return decode;
}

}  // namespace

// Only raw pointers, sizes and a character buffer cross into the module. It reports the size
// through a callback, and the frame is allocated on this side.
xstd::Result<Frames> openexr(Bytes bytes) {
  const auto& decode = openexr_decoder();
  if (!decode) return xstd::fail(fmt::format("the OpenEXR decoder cannot be loaded: {}", decode.error().message()));
  xstd::Result<Frame> frame = xstd::fail("invalid OpenEXR: no image");
  // Captures nothing, so it converts to a plain function pointer; the frame travels as the
  // context. A refused size gives a null pointer, and the reason stays in the frame's result.
  const auto frame_for = [](void* context, std::uint64_t width, std::uint64_t height) -> unsigned char* {
    auto& made = *static_cast<xstd::Result<Frame>*>(context);
    made = still_frame(width, height);
    return made ? made->bgra.data() : nullptr;
  };
  std::array<char, 512> error{};
  if (!(*decode)(bytes.data(), bytes.size(), frame_for, &frame, error.data(), error.size())) {
    // An empty message with no frame means the reason lies in the frame's result: either the
    // refused size or the starting error, if no frame was ever asked for.
    if (error[0] == '\0' && !frame) return std::unexpected(std::move(frame.error()));
    return xstd::fail(fmt::format("invalid OpenEXR: {}", error.data()));
  }
  return one(std::move(*frame));
}

}  // namespace zuda::image::decoders
