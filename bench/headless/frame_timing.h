#pragma once

// What the rich text benchmarks of this folder share: the time since a frame
// began, and a markup list in the shared form a rich text takes.

#include <chrono>
#include <memory>
#include <span>
#include <vector>

#include "headless/rich_text/rich_text_markup.h"

namespace headless_bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline std::shared_ptr<const std::vector<headless::rich_text::RichTextMarkup>> markups_of(
    std::span<const headless::rich_text::RichTextMarkup> markups) {
  return std::make_shared<const std::vector<headless::rich_text::RichTextMarkup>>(markups.begin(), markups.end());
}

}  // namespace headless_bench
