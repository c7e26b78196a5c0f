// Image decoding and the asset cache's hit path. The images are encoded here
// with the codec libraries, from a pattern that neither compresses to nothing
// nor is pure noise: a gradient with a little grain, as a photograph has.

#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "window_fixture.h"
#include "zuda/asset/asset_cache.h"
#include "zuda/image/decode.h"
#include "zuda/image/image.h"
#include "zuda/image/image_source.h"
#include "zuda/testing/image_encoding.h"

namespace {

using zuda::image::DecoderFormat;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSide = 2000;

// Straight RGBA (channels = 4) or RGB (channels = 3) pixels: a diagonal
// gradient with grain from a fixed generator.
std::vector<std::uint8_t> photo_pixels(std::uint32_t width, std::uint32_t height, int channels) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * channels);
  std::uint32_t state = 12345;
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = int(state >> 28) - 8;
      pixels[at++] = std::uint8_t(std::clamp(int(x * 255 / width) + grain, 0, 255));
      pixels[at++] = std::uint8_t(std::clamp(int(y * 255 / height) + grain, 0, 255));
      pixels[at++] = std::uint8_t(std::clamp(int((x + y) * 255 / (width + height)) + grain, 0, 255));
      if (channels == 4) pixels[at++] = 255;
    }
  }
  return pixels;
}

Bytes png(std::uint32_t width, std::uint32_t height) {
  return zuda::testing::encode_png(photo_pixels(width, height, 4), width, height);
}

Bytes jpeg(std::uint32_t width, std::uint32_t height) {
  return zuda::testing::encode_jpeg(photo_pixels(width, height, 3), width, height, 90);
}

// `frames` full-canvas frames of a 256-colour palette, the pattern moving one
// step a frame, 40 ms each.
Bytes gif(int width, int height, int frames) {
  Bytes out;
  int error = 0;
  GifFileType* file = EGifOpen(&out,
                               [](GifFileType* gif_file, const GifByteType* bytes, int size) {
                                 auto* target = static_cast<Bytes*>(gif_file->UserData);
                                 target->insert(target->end(), bytes, bytes + size);
                                 return size;
                               },
                               &error);
  if (!file) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(file, true);
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(file, width, height, 8, 0, map);
  std::vector<GifPixelType> row(static_cast<std::size_t>(width));
  for (int frame = 0; frame < frames; ++frame) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 4, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) row[std::size_t(x)] = GifPixelType((x / 4 + y / 4 + frame) & 255);
      EGifPutLine(file, row.data(), width);
    }
  }
  GifFreeMapObject(map);
  EGifCloseFile(file, &error);
  return out;
}

void decode_benchmark(benchmark::State& state, DecoderFormat format, const Bytes& bytes) {
  for (auto _ : state) {
    auto frames = zuda::image::decode(format, bytes);
    if (!frames) {
      state.SkipWithError(frames.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void BM_DecodePng2000(benchmark::State& state) {
  static const Bytes bytes = png(kSide, kSide);
  decode_benchmark(state, DecoderFormat::Png, bytes);
}
BENCHMARK(BM_DecodePng2000)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg2000(benchmark::State& state) {
  static const Bytes bytes = jpeg(kSide, kSide);
  decode_benchmark(state, DecoderFormat::Jpeg, bytes);
}
BENCHMARK(BM_DecodeJpeg2000)->Unit(benchmark::kMillisecond);

void BM_DecodeGif100Frames(benchmark::State& state) {
  static const Bytes bytes = gif(320, 240, 100);
  decode_benchmark(state, DecoderFormat::Gif, bytes);
}
BENCHMARK(BM_DecodeGif100Frames)->Unit(benchmark::kMillisecond);

// What the asset cache keeps once the benchmark has run: the decoded bytes
// it holds and its loads.
void report_cache(benchmark::State& state, const zuda::app::App& app) {
  state.counters["cache_MiB"] = double(app.asset_cache().retained_bytes()) / double(1 << 20);
  state.counters["cache_loads"] = double(app.asset_cache().load_count());
}

// One frame in which 500 image elements ask for images that are loaded
// already: every request finds its finished load in the cache.
void BM_UseAssetHits500(benchmark::State& state) {
  constexpr int kImages = 500;
  std::vector<zuda::image::ImageSource> sources;
  sources.reserve(kImages);
  for (int i = 0; i < kImages; ++i) {
    // Distinct bytes: each its own cache entry.
    sources.emplace_back(std::make_shared<const zuda::image::Image>(
        zuda::image::Image::from_bytes(zuda::image::ImageFormat::Png, png(8 + i % 23, 8 + i / 23))));
  }
  zuda_bench::BenchWindow window;
  const auto ask_for_all = [&](zuda::window::Window& w, zuda::app::App& app) {
    int ready = 0;
    w.with_rendered_view(w.root_view()->entity_id(), [&](zuda::window::Window& drawn) {
      for (const zuda::image::ImageSource& source : sources) {
        auto result = source.use_data(nullptr, drawn, app);
        ready += result && *result;
        benchmark::DoNotOptimize(result);
      }
    });
    return ready;
  };
  // The first frame starts the loads; they end in the background.
  window.update([&](zuda::window::Window& w, zuda::app::App& app) { ask_for_all(w, app); });
  window.run_until_parked();
  int ready = 0;
  window.update([&](zuda::window::Window& w, zuda::app::App& app) { ready = ask_for_all(w, app); });
  if (ready != kImages) {
    state.SkipWithError("not every image was loaded");
    return;
  }

  for (auto _ : state) {
    window.update([&](zuda::window::Window& w, zuda::app::App& app) { ask_for_all(w, app); });
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kImages);
  window.update([&](zuda::window::Window&, zuda::app::App& app) { report_cache(state, app); });
}
BENCHMARK(BM_UseAssetHits500)->Unit(benchmark::kMicrosecond);

// A long session of image replies scrolled past: each frame, a second apart,
// shows three new 512 × 512 images (1 MiB decoded each), 300 in all, more
// than the cache's budget holds. A frame asks, lets the loads end (decoding
// runs inside the timed frame) and asks again, as the notified view does.
void BM_UseAssetScrollingPastTheBudget(benchmark::State& state) {
  constexpr std::uint32_t kSideOfOne = 512;
  constexpr int kPerFrame = 3;
  const int frames = int(state.max_iterations);
  const std::vector<std::uint8_t> pixels = photo_pixels(kSideOfOne, kSideOfOne, 4);
  std::vector<zuda::image::ImageSource> sources;
  for (int i = 0; i < frames * kPerFrame; ++i) {
    std::vector<std::uint8_t> own = pixels;
    // Distinct bytes: each its own cache entry.
    for (int byte = 0; byte < 4; ++byte) own[std::size_t(byte)] = std::uint8_t(i >> (8 * byte));
    sources.emplace_back(std::make_shared<const zuda::image::Image>(zuda::image::Image::from_bytes(
        zuda::image::ImageFormat::Png, zuda::testing::encode_png(own, kSideOfOne, kSideOfOne))));
  }
  zuda_bench::BenchWindow window;
  const auto ask = [&](int frame) {
    window.update([&](zuda::window::Window& w, zuda::app::App& app) {
      w.with_rendered_view(w.root_view()->entity_id(), [&](zuda::window::Window& drawn) {
        for (int i = frame * kPerFrame; i < (frame + 1) * kPerFrame; ++i) {
          benchmark::DoNotOptimize(sources[std::size_t(i)].use_data(nullptr, drawn, app));
        }
      });
    });
  };
  int frame = 0;
  for (auto _ : state) {
    ask(frame);
    window.run_until_parked();
    ask(frame);
    window.advance_clock(std::chrono::seconds(1));
    ++frame;
  }
  state.SetItemsProcessed(std::int64_t(frame) * kPerFrame);
  state.counters["decoded_MiB"] = double(frame * kPerFrame) * kSideOfOne * kSideOfOne * 4 / double(1 << 20);
  window.update([&](zuda::window::Window&, zuda::app::App& app) { report_cache(state, app); });
}
BENCHMARK(BM_UseAssetScrollingPastTheBudget)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
