#pragma once

// WindowTextSystem: the text services one window draws with: the
// application's TextSystem (fonts, metrics, raster bounds) and this window's
// shaper, whose line layout cache holds the lines this window laid out in
// its current and previous frame. Elements reach it through
// Window::text_system; it is shared, so a measure closure or a task may keep
// it past the call that handed it out.

#include <memory>
#include <utility>

#include "zuda/line/line_box_state_cache.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/text_system/text_system.h"

namespace zuda::text_system {

class WindowTextSystem {
 public:
  explicit WindowTextSystem(std::shared_ptr<TextSystem> text_system)
      : text_system_(std::move(text_system)),
        shaper_(std::make_shared<TextShaper>(text_system_->platform_text_system())) {}

  TextSystem& text_system() const { return *text_system_; }
  const std::shared_ptr<TextSystem>& shared_text_system() const { return text_system_; }
  // A new shared reference to the shaper.
  std::shared_ptr<TextShaper> text_shaper() const { return shaper_; }
  line::LineBoxStateCache& line_box_state_cache() const { return shaper_->line_box_state_cache(); }

 private:
  std::shared_ptr<TextSystem> text_system_;
  std::shared_ptr<TextShaper> shaper_;
};

}  // namespace zuda::text_system
