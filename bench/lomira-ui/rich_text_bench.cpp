// The kit's rich text on a 20 KB reply with the real text system and fonts:
// making it (parsing, the entity and its renderers), and one frame of it
// (layout, prepaint, paint) in a window 800 px wide; one frame of a reply
// that is a single 70 KB code block. And a reply streaming
// in: the cost of showing one more 40-byte piece (set_text_) against the
// length the reply has reached, beside converting the whole text again as
// each piece would cost without the incremental conversion. And a reply
// whose last block is a Rust code block still being written: each piece
// and the frame after it, as the chat follows the reply's end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"

#include "headless/testing/rich_text.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/language_table.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_text/testing/test_fonts.h"

namespace {

using lomira_ui::rich_text::RichText;

const std::string& reply() {
  static const std::string text = headless::testing::rich_text_corpus(7, 20 * 1024);
  return text;
}

// A window with the application's themes, showing `view` once it is set:
// in a root 800 px wide, or, when it `scrolls`, in a box of 800 × 600 that
// scrolls it vertically as the chat's thread does.
struct RichTextWindow {
  std::shared_ptr<std::optional<zuda::Entity<RichText>>> view =
      std::make_shared<std::optional<zuda::Entity<RichText>>>();
  std::shared_ptr<zuda::testing::TestPlatform> platform = [] {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }();
  bool scrolls = false;
  zuda::testing::PointerScenario scenario{platform, [view = view, scrolls = scrolls](zuda::window::Window&, zuda::App&) {
                                            zuda::components::Div root = zuda::components::div();
                                            root.style().size.width = geometry::Length(geometry::px(800));
                                            if (scrolls) {
                                              root.interactivity().element_id = zuda::element::ElementId("reply");
                                              root.style().size.height = geometry::Length(geometry::px(600));
                                              root.style().overflow.y = xlayout::Overflow::Scroll;
                                            }
                                            if (*view) root.child_(**view);
                                            return root;
                                          }};

  explicit RichTextWindow(bool scrolls_reply = false) : scrolls(scrolls_reply) {
    // The queries of the languages these replies show are compiled first,
    // as in a program that has shown them before: a first block of a
    // language shows plain while its query compiles in the background,
    // which nothing runs in these windows.
    for (const std::string_view language : {"rust", "json"}) {
      if (!syntax::compile_syntax(language)) xlog::fatal("the benchmark's languages should compile");
    }
    scenario.update([](zuda::window::Window&, zuda::App& app) {
      app.set_global(radix_themes::xtheme::Theme());
      app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                              quillet_ui::xtheme::Theme().set_density(0)));
      app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      lomira_ui::rich_text::init_files_folder(std::filesystem::temp_directory_path(), app);
    });
  }

  zuda::Entity<RichText> make() {
    return scenario.update([](zuda::window::Window& window, zuda::App& app) {
      return app.new_entity<RichText>([&](zuda::entity::Context<RichText>& cx) {
        return RichText(xstd::SharedString(reply()), window, cx);
      });
    });
  }
};

void BM_RichTextNew(benchmark::State& state) {
  RichTextWindow window;
  for (auto _ : state) benchmark::DoNotOptimize(window.make());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(BM_RichTextNew)->Unit(benchmark::kMillisecond);

void BM_RichTextFrame(benchmark::State& state) {
  RichTextWindow window;
  *window.view = window.make();
  window.scenario.redraw();
  for (auto _ : state) window.scenario.redraw();
}
BENCHMARK(BM_RichTextFrame)->Unit(benchmark::kMillisecond);

// A reply that is one 70 KB JSON code block, as a model echoing a request
// writes it: pretty-printed, most lines short, one holding an earlier 50 KB
// reply escaped onto a single line.
const std::string& json_reply() {
  static const std::string text = [] {
    std::string earlier;
    for (int i = 0; earlier.size() < 50 * 1024; ++i) {
      earlier += "## Section " + std::to_string(i) + "\\n\\nParagraph with some words to fill the line\\n\\n";
    }
    std::string json = "```json\n{\n  \"messages\": [\n";
    for (int i = 0; json.size() < 70 * 1024; ++i) {
      const std::string content = i == 3 ? earlier : "message number " + std::to_string(i);
      json += "    {\n      \"role\": \"" + std::string(i % 2 ? "assistant" : "user") + "\",\n      \"content\": \"" +
              content + "\",\n      \"index\": " + std::to_string(i) + "\n    },\n";
    }
    return json + "  ]\n}\n```\n";
  }();
  return text;
}

// One frame of that reply, as each step of a scroll over it draws: the
// highlights come from the highlighter's memory after the first frame, and
// only the glyphs inside the window are painted.
void BM_RichTextFrameLargeCodeBlock(benchmark::State& state) {
  RichTextWindow window;
  *window.view = window.scenario.update([](zuda::window::Window& window, zuda::App& app) {
    return app.new_entity<RichText>(
        [&](zuda::entity::Context<RichText>& cx) { return RichText(xstd::SharedString(json_reply()), window, cx); });
  });
  window.scenario.redraw();
  for (auto _ : state) window.scenario.redraw();
  state.counters["reply_bytes"] = static_cast<double>(json_reply().size());
  state.counters["glyphs_painted"] =
      static_cast<double>(window.scenario.native().presented_scenes().back().monochrome_sprites().size());
}
BENCHMARK(BM_RichTextFrameLargeCodeBlock)->Unit(benchmark::kMillisecond);

constexpr std::size_t kPiece = 40;
constexpr std::size_t kPieces = 256;

// The prefixes of a reply of `length` bytes growing by one piece at a time,
// made before the timing.
std::vector<xstd::SharedString> growing_reply(std::size_t length) {
  const std::string text = headless::testing::rich_text_corpus(11, length + kPiece * kPieces);
  std::vector<xstd::SharedString> prefixes;
  for (std::size_t i = 0; i <= kPieces; ++i) prefixes.emplace_back(text.substr(0, length + i * kPiece));
  return prefixes;
}

void BM_RichTextStreamPiece(benchmark::State& state) {
  RichTextWindow window;
  const auto prefixes = growing_reply(static_cast<std::size_t>(state.range(0)));
  const auto view = window.make();
  window.scenario.update([&](zuda::window::Window&, zuda::App& app) {
    std::size_t next = prefixes.size();
    for (auto _ : state) {
      if (next == prefixes.size()) {
        // Back to the first prefix as a reply that grew to it: a text set
        // whole is converted whole, and the first piece after it would pay
        // that again, once per reply.
        state.PauseTiming();
        view.update(app, [&](RichText& rich_text, auto&) {
          rich_text.set_text_(xstd::SharedString(""));
          rich_text.set_text_(prefixes.front());
        });
        next = 1;
        state.ResumeTiming();
      }
      view.update(app, [&](RichText& rich_text, auto&) { benchmark::DoNotOptimize(rich_text.set_text_(prefixes[next])); });
      ++next;
    }
  });
  state.counters["reply_bytes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RichTextStreamPiece)
    ->Arg(2 * 1024)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);

// What each piece costs when the whole reply is converted again.
void BM_RichTextStreamPieceWhole(benchmark::State& state) {
  const auto prefixes = growing_reply(static_cast<std::size_t>(state.range(0)));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(headless::rich_text::rich_text_markups_from_markdown(prefixes[next].view()));
    next = (next + 1) % prefixes.size();
  }
  state.counters["reply_bytes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RichTextStreamPieceWhole)
    ->Arg(2 * 1024)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);

// A reply that ends in a Rust block still open, its code `length` bytes
// long, growing by a piece at a time: each piece set on the rich text, the
// thread scrolled to the end and drawn, as the chat shows a streamed
// reply. The pieces run through functions, matches and strings, so that
// most of them leave a construct half written. p50_ms and p99_ms over the
// pieces.
void BM_RichTextStreamCodeBlock(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string opening = "Here is the whole module:\n\n```rust\n";
  const std::string text = opening + headless::testing::rust_source(3, length + kPiece * (kPieces + 1));
  RichTextWindow window(true);
  const auto view = window.scenario.update([&](zuda::window::Window& w, zuda::App& app) {
    return app.new_entity<RichText>([&](zuda::entity::Context<RichText>& cx) {
      return RichText(xstd::SharedString(text.substr(0, opening.size() + length)), w, cx);
    });
  });
  *window.view = view;
  std::size_t shown = opening.size() + length;
  // Grows the reply by a piece and draws the frame at its end.
  const auto next_piece = [&] {
    shown += kPiece;
    const xstd::SharedString grown(text.substr(0, shown));
    window.scenario.update([&](zuda::window::Window&, zuda::App& app) {
      view.update(app, [&](RichText& rich_text, zuda::entity::Context<RichText>& cx) {
        if (rich_text.set_text_(grown)) cx.notify();
      });
    });
    window.scenario.scroll(400, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0, -1e7f}));
  };
  // A text set whole is converted whole by the first piece after it, which a
  // reply streamed from its start never pays.
  next_piece();
  std::vector<double> piece_ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    next_piece();
    piece_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (piece_ms.empty()) return;
  std::ranges::sort(piece_ms);
  state.counters["p50_ms"] = piece_ms[piece_ms.size() / 2];
  state.counters["p99_ms"] = piece_ms[piece_ms.size() * 99 / 100];
  state.counters["code_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_RichTextStreamCodeBlock)
    ->Arg(2 * 1024)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMillisecond)->Iterations(kPieces);

}  // namespace
