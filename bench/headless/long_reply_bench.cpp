// A long finished reply under the test skin, with the real text system and
// fonts, in a window of 800 × 600 whose root scrolls it: what its layout,
// its paint and its memory cost as the reply grows from 50 KB to 1 MB. The
// frame of a reply that did not change should not grow with its length
// (only the lines in view and near them are laid out and painted), and the
// memory a laid-out reply holds should stay a small multiple of its text.
//
// - BM_LongReplyFirstFrame: the reply's state made and its first frame
//   drawn (parsed, shaped, wrapped and painted from nothing); the counter
//   heap_per_byte is the heap the laid-out reply holds after three frames,
//   per byte of its Markdown.
// - BM_LongReplyFrame: the finished reply notified and drawn again, as
//   when something it reads changes.
// - BM_ShortReplyFrame: the same for a short reply of chat prose (300
//   bytes and 1 KB, without the corpus's fixtures), where what a block's
//   box costs shows beside what the block costs.
// - BM_LongReplyScroll: one wheel step of three lines, then the frame; the
//   reply scrolls down from its top and turns back at either end; from
//   8 KB too, a reply a few windows tall.
// - BM_LongReplyStream: a 40-byte piece appended at the end through the
//   incremental converter, then the frame, the window scrolled to the end
//   as the chat follows a streamed reply; from 0, 2, 8 and 20 KB too, on
//   either side of the length that keeps its blocks.
// - BM_LongReplyFastMerge: a reply arriving as fast as the server sends
//   it, 16 KB merged a frame from nothing up to 200 KB or 1 MB, the window
//   left at the reply's top as the chat leaves it; longest_frame_ms too.
// - BM_UnbrokenLine: a reply that is one line of 300 KB, 8 MB or 50 MB,
//   with no break opportunity (/0) or with a slash or a plus every 9
//   bytes, as base64 has (/1): its first frame, the frames drawn again
//   after it, the frame scrolled to its end and the one back to its top,
//   its heap per byte at either, and the frame after the box narrows from
//   800 to 700 pixels.
// - BM_UnbrokenLineSelect: the same line of 8 MB or 50 MB, scrolled to its
//   end: a click in the view (press and release, each with its frame) and a
//   selection dragged across it (a press, four moves, the release).
// Counters give the frames' p50 and p99 in milliseconds.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text.h"
#include "headless/testing/rich_text.h"
#include "headless/testing/rich_text_skin.h"
#include "xmarkdown/testing/chat_corpus.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda_text/testing/test_fonts.h"

#include "frame_timing.h"

namespace {

using headless::rich_text::IncrementalConverter;
using headless::rich_text::RichTextMarkup;
using headless::rich_text::RichTextState;
using headless::testing::SkinRichText;
using headless_bench::Clock;
using headless_bench::markups_of;
using headless_bench::ms_since;

// The bytes the heap hands out now.
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

const std::string& reply(std::size_t bytes) {
  static std::vector<std::pair<std::size_t, std::string>> made;
  for (const auto& [size, text] : made) {
    if (size == bytes) return text;
  }
  return made.emplace_back(bytes, headless::testing::rich_text_corpus(7, bytes)).second;
}

// The window's root: a box of 800 × 600 that scrolls the reply vertically.
class LongReply {
 public:
  LongReply() = default;

  // Gives the box `width` pixels, then draws the frame.
  void resize(float width) {
    *width_ = width;
    scenario_.redraw();
  }

  void show(std::string_view text, std::span<const RichTextMarkup> markups, bool selectable = false) {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      auto state = RichTextState::new_(xstd::SharedString(std::string(text)), markups_of(markups), app);
      state->borrow_mut()->is_selectable = selectable;
      *entity_ = headless::testing::skin_rich_text_entity(state, app);
    });
    scenario_.redraw();
  }

  // Appends `piece` through `converter`, as the kit's rich text does: the
  // state lets go of the converter's list first, so the append writes into
  // it rather than into a copy.
  void append(IncrementalConverter& converter, std::string_view piece) {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      (*entity_)->update(app, [&](SkinRichText& rich_text, zuda::Context<SkinRichText>& cx) {
        rich_text.state_ref_mut()->rich_text_markups = nullptr;
        converter.append(piece);
        rich_text.set_text_(xstd::SharedString(std::string(converter.text())), converter.markups());
        cx.notify();
      });
    });
  }

  void notify() {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      (*entity_)->update(app, [](SkinRichText&, zuda::Context<SkinRichText>& cx) { cx.notify(); });
    });
  }

  // Scrolls by `lines` (positive: towards the end), then draws the frame.
  void scroll(float lines) {
    scenario_.scroll(400, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0, -lines}));
  }

  zuda::testing::PointerScenario& scenario() { return scenario_; }

 private:
  std::shared_ptr<zuda::testing::TestPlatform> platform_ = [] {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }();
  std::shared_ptr<std::optional<zuda::Entity<SkinRichText>>> entity_ =
      std::make_shared<std::optional<zuda::Entity<SkinRichText>>>();
  std::shared_ptr<float> width_ = std::make_shared<float>(800);
  zuda::testing::PointerScenario scenario_{
      platform_, [entity = entity_, width = width_](zuda::window::Window&, zuda::App&) {
        zuda::components::Div root = zuda::components::div();
        root.interactivity().element_id = zuda::element::ElementId("reply");
        root.style().size.width = geometry::Length(geometry::px(*width));
        root.style().size.height = geometry::Length(geometry::px(600));
        root.style().overflow.y = xlayout::Overflow::Scroll;
        if (*entity) root.child_(**entity);
        return root;
      }};
};

void report(benchmark::State& state, std::vector<double>& frame_ms) {
  std::sort(frame_ms.begin(), frame_ms.end());
  state.counters["p50_frame_ms"] = frame_ms[frame_ms.size() / 2];
  state.counters["p99_frame_ms"] = frame_ms[frame_ms.size() * 99 / 100];
}

void BM_LongReplyFirstFrame(benchmark::State& state) {
  const std::string& text = reply(static_cast<std::size_t>(state.range(0)));
  const std::vector<RichTextMarkup> markups = headless::rich_text::rich_text_markups_from_markdown(text);
  std::vector<double> frame_ms;
  double heap_per_byte = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const std::size_t heap_before = heap_in_use();
    {
      LongReply window;
      state.ResumeTiming();
      const auto start = Clock::now();
      window.show(text, markups);
      frame_ms.push_back(ms_since(start));
      state.PauseTiming();
      for (int i = 0; i < 3; ++i) {
        window.notify();
        window.scenario().frame();
      }
      heap_per_byte = static_cast<double>(heap_in_use() - heap_before) / static_cast<double>(text.size());
    }
    state.ResumeTiming();
  }
  report(state, frame_ms);
  state.counters["reply_bytes"] = static_cast<double>(text.size());
  state.counters["heap_per_byte"] = heap_per_byte;
}
BENCHMARK(BM_LongReplyFirstFrame)
    ->Arg(50 * 1024)->Arg(200 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// `text` shown, then notified and drawn again in every iteration.
void frames_drawn_again(benchmark::State& state, const std::string& text) {
  LongReply window;
  window.show(text, headless::rich_text::rich_text_markups_from_markdown(text));
  std::vector<double> frame_ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    window.notify();
    window.scenario().frame();
    frame_ms.push_back(ms_since(start));
  }
  report(state, frame_ms);
  state.counters["reply_bytes"] = static_cast<double>(text.size());
}

void BM_LongReplyFrame(benchmark::State& state) {
  frames_drawn_again(state, reply(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_LongReplyFrame)
    ->Arg(50 * 1024)->Arg(200 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ShortReplyFrame(benchmark::State& state) {
  frames_drawn_again(state, xmarkdown::testing::chat_corpus(7, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ShortReplyFrame)->Arg(300)->Arg(1024)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_LongReplyScroll(benchmark::State& state) {
  const std::string& text = reply(static_cast<std::size_t>(state.range(0)));
  LongReply window;
  window.show(text, headless::rich_text::rich_text_markups_from_markdown(text));
  std::vector<double> frame_ms;
  float direction = 1;
  int steps = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    window.scroll(3 * direction);
    frame_ms.push_back(ms_since(start));
    if (++steps % 200 == 0) direction = -direction;
  }
  report(state, frame_ms);
  state.counters["reply_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LongReplyScroll)
    ->Arg(8 * 1024)->Arg(50 * 1024)->Arg(200 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_LongReplyStream(benchmark::State& state) {
  const std::string& text = reply(static_cast<std::size_t>(state.range(0)) + 64 * 1024);
  const std::size_t streamed_from = static_cast<std::size_t>(state.range(0));
  IncrementalConverter converter;
  converter.append(std::string_view(text).substr(0, streamed_from));
  LongReply window;
  window.show(converter.text(), *converter.markups());
  window.scroll(1e7f);
  std::vector<double> frame_ms;
  std::size_t at = streamed_from;
  for (auto _ : state) {
    const auto start = Clock::now();
    window.append(converter, std::string_view(text).substr(at, 40));
    at += 40;
    window.scroll(1e7f);
    frame_ms.push_back(ms_since(start));
  }
  report(state, frame_ms);
  state.counters["reply_bytes"] = static_cast<double>(at);
}
BENCHMARK(BM_LongReplyStream)
    ->Arg(0)->Arg(2 * 1024)->Arg(8 * 1024)->Arg(20 * 1024)->Arg(50 * 1024)->Arg(200 * 1024)->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_LongReplyFastMerge(benchmark::State& state) {
  constexpr std::size_t kMerge = 16 * 1024;
  const std::string& text = reply(static_cast<std::size_t>(state.range(0)));
  std::vector<double> frame_ms;
  for (auto _ : state) {
    IncrementalConverter converter;
    LongReply window;
    window.show(converter.text(), *converter.markups());
    for (std::size_t at = 0; at < text.size(); at += kMerge) {
      const auto start = Clock::now();
      window.append(converter, std::string_view(text).substr(at, kMerge));
      window.scenario().frame();
      frame_ms.push_back(ms_since(start));
    }
  }
  report(state, frame_ms);
  state.counters["longest_frame_ms"] = frame_ms.back();
  state.counters["reply_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LongReplyFastMerge)->Arg(200 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// A reply of one line with no space (300 KB, 8 MB and 50 MB): letters that
// stay on one visual line, or base64 that wraps at its slashes and pluses.
// Its first frame (first_frame_ms), the frames drawn again after it (p50
// and p99), the frame that scrolls to its end (scroll_end_ms), the heap it
// holds there per byte (end_heap_per_byte), the frame that scrolls back to
// its top (scroll_back_ms) and the heap it holds then per byte
// (heap_per_byte); then the frame after the box narrows to 700
// pixels (resize_ms), which wraps the line again, with the heap per byte
// right after it (resize_heap_per_byte) and two frames later
// (resized_heap_per_byte).
// One line of `bytes`: letters with no break opportunity (`breaks` 0), or
// base64 that wraps at its slashes and pluses (1).
std::string unbroken_line(std::size_t bytes, std::int64_t breaks) {
  std::string text;
  if (breaks == 0) {
    text.assign(bytes, 'a');
  } else {
    while (text.size() < bytes) text += "Zm9vYmFy/YmF6cXV4+";
  }
  return text;
}

void BM_UnbrokenLine(benchmark::State& state) {
  const std::string text = unbroken_line(static_cast<std::size_t>(state.range(0)), state.range(1));
  const std::vector<RichTextMarkup> markups = headless::rich_text::rich_text_markups_from_markdown(text);
  double first_ms = 0;
  double scroll_end_ms = 0;
  double end_heap_per_byte = 0;
  double scroll_back_ms = 0;
  double heap_per_byte = 0;
  double resize_ms = 0;
  double resize_heap_per_byte = 0;
  double resized_heap_per_byte = 0;
  std::vector<double> frame_ms;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t heap_before = heap_in_use();
    LongReply window;
    auto start = Clock::now();
    window.show(text, markups);
    first_ms = ms_since(start);
    for (int i = 0; i < 20; ++i) {
      start = Clock::now();
      window.notify();
      window.scenario().frame();
      frame_ms.push_back(ms_since(start));
    }
    const auto heap_now_per_byte = [&] {
      return static_cast<double>(heap_in_use() - heap_before) / static_cast<double>(text.size());
    };
    start = Clock::now();
    window.scroll(1e9f);
    scroll_end_ms = ms_since(start);
    end_heap_per_byte = heap_now_per_byte();
    start = Clock::now();
    window.scroll(-1e9f);
    scroll_back_ms = ms_since(start);
    heap_per_byte = heap_now_per_byte();
    start = Clock::now();
    window.resize(700);
    resize_ms = ms_since(start);
    resize_heap_per_byte = heap_now_per_byte();
    for (int i = 0; i < 2; ++i) {
      window.notify();
      window.scenario().frame();
    }
    resized_heap_per_byte = heap_now_per_byte();
  }
  report(state, frame_ms);
  state.counters["first_frame_ms"] = first_ms;
  state.counters["scroll_end_ms"] = scroll_end_ms;
  state.counters["end_heap_per_byte"] = end_heap_per_byte;
  state.counters["scroll_back_ms"] = scroll_back_ms;
  state.counters["heap_per_byte"] = heap_per_byte;
  state.counters["resize_ms"] = resize_ms;
  state.counters["resize_heap_per_byte"] = resize_heap_per_byte;
  state.counters["resized_heap_per_byte"] = resized_heap_per_byte;
}
BENCHMARK(BM_UnbrokenLine)
    ->ArgsProduct({{300 * 1024, 8 * 1024 * 1024, 50 * 1024 * 1024}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

// A click (click_ms) and a dragged selection (select_ms) in the view of a
// selectable unbroken line scrolled to its end, where the rows shown lie
// past all the others.
void BM_UnbrokenLineSelect(benchmark::State& state) {
  const std::string text = unbroken_line(static_cast<std::size_t>(state.range(0)), state.range(1));
  LongReply window;
  window.show(text, headless::rich_text::rich_text_markups_from_markdown(text), true);
  window.scroll(1e9f);
  std::vector<double> click_ms;
  std::vector<double> select_ms;
  for (auto _ : state) {
    auto start = Clock::now();
    window.scenario().click(300, 300);
    click_ms.push_back(ms_since(start));
    start = Clock::now();
    window.scenario().drag({geometry::px(100), geometry::px(150)}, {geometry::px(500), geometry::px(450)});
    select_ms.push_back(ms_since(start));
  }
  const auto p50 = [](std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  };
  state.counters["click_ms"] = p50(click_ms);
  state.counters["select_ms"] = p50(select_ms);
}
BENCHMARK(BM_UnbrokenLineSelect)
    ->ArgsProduct({{8 * 1024 * 1024, 50 * 1024 * 1024}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
