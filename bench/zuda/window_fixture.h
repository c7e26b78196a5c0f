#pragma once

// One window of a fresh application on the test platform, for the benchmarks
// that need a Window to paint or lay out into; and a document window that
// draws itself, for the frame cycle's benchmarks (the offscreen renderer's
// benchmarks include this header too); and the frame-time percentiles the
// frame benchmarks report.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/element/parental.h"
#include "zuda/entity/context.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace zuda_bench {

// A root view that renders nothing: the benchmarks draw into the window themselves.
struct EmptyView {
  static constexpr std::string_view type_name = "bench::EmptyView";
  xstd::SharedString render(zuda::window::Window&, zuda::entity::Context<EmptyView>&) { return ""; }
};

// One window of a fresh application, kept open across updates, so work
// queued by one update (background loads) can run before the next. Its root
// view is an EmptyView, or what `make_root(window, app)` builds.
class BenchWindow {
 public:
  BenchWindow() : BenchWindow([](zuda::window::Window&, zuda::app::App&) { return EmptyView{}; }) {}

  template <typename MakeRoot>
  explicit BenchWindow(MakeRoot make_root)
      : platform_(std::make_shared<zuda::testing::TestPlatform>()),
        cell_(zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform_)),
        handle_(cell_->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
          return *manager.new_window(zuda::window::window_builder(std::move(make_root)));
        })) {}

  // Runs `body(window, app)` inside one window update.
  template <typename Body>
  void update(Body body) {
    (void)cell_->borrow_mut()->update_window(handle_,
                                             [&](zuda::window::Window& window, zuda::app::App& app) { body(window, app); });
  }

  // Runs every job the updates queued, background ones included.
  void run_until_parked() { platform_->dispatcher().run_until_parked(); }
  // Moves the test platform's clock on.
  void advance_clock(std::chrono::nanoseconds by) { platform_->dispatcher().advance_clock(by); }

 private:
  std::shared_ptr<zuda::testing::TestPlatform> platform_;
  std::shared_ptr<zuda::app::AppCell> cell_;
  zuda::windowing::AnyWindowHandle handle_;
};

// Runs `body(window, app)` inside one window update of a fresh application.
template <typename Body>
void in_window(Body body) {
  BenchWindow().update(std::move(body));
}

// ---- A document window: about 1,500 elements and 60 lines of text ----

// The last line of the document, which grows by a word each time it is
// notified, as a streamed reply does.
struct StreamingLine {
  static constexpr std::string_view type_name = "bench::StreamingLine";
  std::string text = "Streaming:";

  zuda::testing::StyledTestElement render(zuda::window::Window&, zuda::entity::Context<StreamingLine>&) {
    return zuda::testing::StyledTestElement(zuda::style::Style{}).child(xstd::SharedString(text));
  }
};

// 59 rows of 24 small boxes and a line of text each, then the streaming line:
// 59 × 26 + 4 elements.
struct DocumentView {
  static constexpr std::string_view type_name = "bench::DocumentView";
  zuda::entity::Entity<StreamingLine> streaming;

  zuda::testing::StyledTestElement render(zuda::window::Window&, zuda::entity::Context<DocumentView>&) {
    using geometry::px;
    zuda::style::Style page;
    page.display = zuda::style::Display::Flex;
    page.flex_direction = zuda::style::FlexDirection::Column;
    page.background = color::white();
    zuda::style::Style row;
    row.display = zuda::style::Display::Flex;
    row.gap = {px(2), px(2)};
    zuda::style::Style cell;
    cell.size = {px(6), px(6)};
    cell.background = color::Hsla{0.6f, 0.5f, 0.5f, 1.0f};
    cell.corner_radii = geometry::Corners<geometry::AbsoluteLength>::all(px(1));
    zuda::testing::StyledTestElement document(page);
    for (int line = 0; line < 59; ++line) {
      zuda::testing::StyledTestElement cells(row);
      for (int box = 0; box < 24; ++box) cells = std::move(cells).child(zuda::testing::StyledTestElement(cell));
      document = std::move(document).child(std::move(cells).child(
          xstd::SharedString(fmt::format("Line {} of the document, with a few words of ordinary text", line))));
    }
    return std::move(document).child(streaming);
  }
};

struct DocumentWindow {
  zuda::windowing::AnyWindowHandle handle;
  zuda::entity::Entity<StreamingLine> streaming;
};

// Opens the document window, its first frame drawn (not presented).
inline DocumentWindow open_document(zuda::app::AppCell& cell) {
  return cell.borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
    zuda::entity::Entity<StreamingLine> line =
        manager.app().new_entity<StreamingLine>([](auto&) { return StreamingLine{}; });
    const zuda::windowing::AnyWindowHandle handle = *manager.new_window(zuda::window::window_builder(
        [line](zuda::window::Window&, zuda::app::App&) { return DocumentView{line}; }));
    return DocumentWindow{handle, line};
  });
}

// Appends a word to the streaming line and notifies it.
inline void stream_word(zuda::app::AppCell& cell, const zuda::entity::Entity<StreamingLine>& streaming) {
  cell.borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
    streaming.update(manager.app(), [](StreamingLine& line, zuda::entity::Context<StreamingLine>& cx) {
      if (line.text.size() > 120) {
        line.text = "Streaming:";
      } else {
        line.text += " word";
      }
      cx.notify();
    });
  });
}

// Reports the 50th and 99th percentiles of the frame times measured, in
// milliseconds, as the counters "p50_ms" and "p99_ms".
inline void report_frame_percentiles(benchmark::State& state, std::vector<double> frames_ms) {
  if (frames_ms.empty()) return;
  std::sort(frames_ms.begin(), frames_ms.end());
  const auto at = [&](double fraction) {
    return frames_ms[std::min(frames_ms.size() - 1, static_cast<std::size_t>(fraction * frames_ms.size()))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
}

}  // namespace zuda_bench
