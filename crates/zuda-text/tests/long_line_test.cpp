// A line with no break opportunity, megabytes long, with the real text
// system: it is shaped in pieces and wrapped without a copy of its glyphs,
// so laying it out holds a small multiple of its text however long it is;
// and once laid out it is not laid out again.
//
// Each length runs in a child process of its own (a death test), which
// reads its peak resident memory from /proc/self/status before and after.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geometry/pixels.h"
#include "zuda/font/font.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda_text/testing/test_fonts.h"

namespace zuda_text {
namespace {

using geometry::Pixels;

// The process's peak resident set, in bytes.
std::size_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// Lays a line of `length` letters out at 800 px in IBM Plex Sans and exits
// 0 when the peak memory grew by at most `bytes_per_byte` times the text.
[[noreturn]] void lay_out_unbroken_line(std::size_t length, std::size_t bytes_per_byte) {
  auto system = testing::make_test_text_system();
  if (!system->add_fonts(testing::bundled_font_files())) std::_Exit(2);
  zuda::text_system::TextShaper shaper(system);
  const auto font_id = system->font_id(testing::font("IBM Plex Sans"));
  if (!font_id) std::_Exit(3);
  const auto shape = [&](const std::string& text) {
    const std::vector<zuda::text_system::LineRun> runs{
        {.len = text.size(), .font_id = *font_id, .font_size = Pixels(16), .line_height = Pixels(24)}};
    return shaper.shape(text, runs, std::nullopt, Pixels(24), Pixels(800), std::nullopt, std::nullopt);
  };
  (void)shape("Warm up the text system.");

  std::string text(length, 'a');
  const std::size_t before = peak_resident_bytes();
  const auto boxes = shape(text);
  const std::size_t grown = peak_resident_bytes() - before;
  std::fprintf(stderr, "%zu bytes: peak grew by %zu bytes, %.1f a byte; %zu segments\n", length, grown,
               static_cast<double>(grown) / static_cast<double>(length), boxes[0].segment_count());
  // Once laid out, the line comes from the cache: laying it out again adds
  // nothing.
  const std::size_t again_before = peak_resident_bytes();
  (void)shape(text);
  const bool again_free = peak_resident_bytes() - again_before < length;
  std::_Exit(boxes.size() == 1 && grown <= bytes_per_byte * length && again_free ? 0 : 1);
}

// A word wider than the line stays on one segment but for its last letter,
// however long; shaping it keeps the glyphs (16 bytes each) and the text's
// copies, and nothing that grows faster.
TEST(UnbrokenLineDeathTest, IsLaidOutInMemoryAFewTimesItsText) {
  const struct {
    const char* name;
    std::size_t length;
  } cases[] = {{"300 KB", 300 * 1024}, {"8 MB", 8 * 1024 * 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(lay_out_unbroken_line(c.length, 48), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace zuda_text
