/*
 * Drives file drags from a test source onto a window and checks both sides: the input the window
 * dispatches and the answers the source gets. run_drag() opens the window on the platform's main
 * loop and spawns drag(), which sends play() to the background executor so the loop stays free to
 * answer. record() runs on the main loop and wakes play() through the mutex and condition
 * variable. When the steps end, drag() closes the window and quits, and the test then reads the
 * results from DragRun.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fmt/format.h>
#include <mutex>
#include <string>
#include <vector>

#include "x11_window.h"
#include "xdirs/testing/temp_dir.h"
#include "xdnd.h"
#include "zuda/future/future.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/xdnd_source.h"

namespace zuda_x11 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zuda::future::Future;
using zuda::mouse::FileDropEvent;

TEST(UriList, NamesTheLocalFilesInOrder) {
  struct Case {
    const char* list;
    std::vector<std::filesystem::path> paths;
  };
  // %C3%BC decodes to the two UTF-8 bytes of one character, while the lone byte %FF is not valid
  // UTF-8 and becomes the replacement character EF BF BD. Comments, blank lines, other schemes and
  // other hosts are skipped, and the last line needs no line ending.
  const Case cases[] = {
      {"file:///tmp/a%20b.txt\r\nfile:///tmp/%C3%BC.txt\r\n", {"/tmp/a b.txt", "/tmp/\xC3\xBC.txt"}},
      {"# a comment\nfile://localhost/srv/x\nhttp://example.com/y\n\nfile://elsewhere.example/z\nfile:///last",
       {"/srv/x", "/last"}},
      {"file:///bad%FFname", {"/bad\xEF\xBF\xBDname"}},
      {"https://example.com/a.txt\r\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(file_paths_of_uri_list(c.list), c.paths) << c.list;
}

// One drag step, then what to wait for: the source's answers, or the
// window's events, counted from the start.
struct Step {
  enum Kind { Enter, Move, Leave, Drop } kind;
  int x = 0;
  int y = 0;
  std::size_t answers = 0;
  std::size_t events = 0;
};

// The window at (100, 50) on the root; drags speak to it from a source
// offering `types`.
struct DragRun {
  // Members are destroyed in reverse order, so a window still open goes before the platform, and
  // the platform before its directory.
  xdirs::testing::TempDir temp;
  std::unique_ptr<LinuxPlatform> platform;
  testing::XdndSource source;
  std::vector<Step> steps;
  bool with_input_callback = true;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  bool steps_done = false;
  // Starts true so that a run that never reaches the end of drag() fails the check for false.
  bool active_at_end = true;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;  // guarded: the steps wait on them

  DragRun(std::vector<std::string> types, std::vector<Step> drag, bool callback)
      : source(std::move(types), "file:///tmp/a%20b.txt\r\nfile:///tmp/%C3%BC.txt\r\nhttps://example.com/\r\n"),
        steps(std::move(drag)),
        with_input_callback(callback) {
    zuda_gl::testing::set_up_test_rendering();
    platform = LinuxPlatform::open_or_exit(LinuxPlatform::Options{temp.path()});
  }

  void record(const FileDropEvent& drop, bool active) {
    std::string text = std::visit(
        [](const auto& kind) -> std::string {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, FileDropEvent::Entered>) {
            std::string paths;
            for (const auto& path : kind.paths.paths) paths += " " + path.string();
            return fmt::format("entered {},{}{}", kind.position.x.value, kind.position.y.value, paths);
          } else if constexpr (std::is_same_v<Kind, FileDropEvent::Updated>) {
            return fmt::format("updated {},{}", kind.position.x.value, kind.position.y.value);
          } else if constexpr (std::is_same_v<Kind, FileDropEvent::Dropped>) {
            return fmt::format("dropped {},{}", kind.position.x.value, kind.position.y.value);
          } else {
            return "exited";
          }
        },
        drop.kind);
    if (active) text += " (active)";
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(text));
    }
    changed.notify_all();
  }

  // The steps, off the main loop, which meanwhile handles the drag.
  bool play(std::uint32_t target) {
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Enter: source.enter(target); break;
        case Step::Move: source.move(target, step.x, step.y); break;
        case Step::Leave: source.leave(target); break;
        case Step::Drop: source.drop(target); break;
      }
      // Waits before taking the mutex, so record() can still add events meanwhile. A failed wait
      // here or below ends the play and leaves steps_done false.
      if (step.answers > 0 && !source.wait_for_answers(step.answers)) return false;
      std::unique_lock lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return events.size() >= step.events; })) return false;
    }
    return true;
  }
};

Future<bool> play_off_loop(DragRun* run, std::uint32_t target) { co_return run->play(target); }

Future<void> drag(DragRun* run) {
  X11Window& window = dynamic_cast<X11Window&>(*run->window);
  run->steps_done = co_await run->platform->background_executor().spawn(play_off_loop(run, window.id()));
  // Read before the reset, which destroys the object that window refers to. Quitting comes last,
  // since it ends the run() that run_drag() waits in.
  run->active_at_end = window.file_drag_active();
  run->window.reset();
  run->platform->quit();
}

void run_drag(DragRun& run) {
  run.platform->run([&] {
    zuda::platform::PlatformWindowBuilder builder;
    builder.bounds = {{geometry::px(100), geometry::px(50)}, {geometry::px(400), geometry::px(300)}};
    auto opened = run.platform->open_window({{1, 1}, xstd::TypeId::of<DragRun>()}, builder);
    ASSERT_TRUE(opened) << opened.error().report();
    run.window = *std::move(opened);
    if (run.with_input_callback) {
      auto* window = dynamic_cast<X11Window*>(run.window.get());
      run.window->on_input([&run, window](zuda::platform::PlatformInput input) {
        // The flag is sampled while the event is being delivered, so the text shows whether the
        // drag counted as active at that moment.
        if (const auto* drop = std::get_if<FileDropEvent>(&input)) run.record(*drop, window->file_drag_active());
        return zuda::platform::DispatchEventResult{};
      });
    }
    run.platform->foreground_executor().spawn(drag(&run)).detach();
  });
}

TEST(Xdnd, FilesDroppedOnTheWindowArriveDecodedInOrderWithTheirPositions) {
  // The moves are in root coordinates: with the window at (100, 50), the move to (150, 80) arrives
  // as 50,30 and (160, 95) as 60,45. Enter has no wait of its own, since the entry is reported
  // with the first position. The drop waits for four events in total, as it yields both the
  // dropped and the exited one.
  DragRun run({"text/plain", "text/uri-list"},
              {{Step::Enter},
               {Step::Move, 150, 80, 1, 1},
               {Step::Move, 160, 95, 2, 2},
               {Step::Drop, 0, 0, 3, 4}},
              true);
  run_drag(run);
  ASSERT_TRUE(run.steps_done) << ::testing::PrintToString(run.events);
  // The drag is not yet active while its entry is delivered and no longer active by the exit. The
  // https entry of the source's list yields no path.
  EXPECT_THAT(run.events, ElementsAre("entered 50,30 /tmp/a b.txt /tmp/\xC3\xBC.txt", "updated 60,45 (active)",
                                      "dropped 60,45 (active)", "exited"));
  EXPECT_THAT(run.source.answers(), ElementsAre("status accept copy", "status accept copy", "finished accept copy"));
  EXPECT_FALSE(run.active_at_end);
}

TEST(Xdnd, ADragThatLeavesEndsWithExited) {
  // A leave gets no answer, so that step waits for the second event alone.
  DragRun run({"text/uri-list"}, {{Step::Enter}, {Step::Move, 150, 80, 1, 1}, {Step::Leave, 0, 0, 0, 2}}, true);
  run_drag(run);
  ASSERT_TRUE(run.steps_done) << ::testing::PrintToString(run.events);
  EXPECT_THAT(run.events, ElementsAre("entered 50,30 /tmp/a b.txt /tmp/\xC3\xBC.txt", "exited"));
  EXPECT_THAT(run.source.answers(), ElementsAre("status accept copy"));
  EXPECT_FALSE(run.active_at_end);
}

// An offer the window cannot take is refused and produces no input. The
// second drag's answer shows the first one's end was handled.
void expect_refused(std::vector<std::string> types, bool callback) {
  // A refused drag yields no events, so the steps wait on answers alone; even the refused drop
  // gets one, the third.
  DragRun run(std::move(types),
              {{Step::Enter},
               {Step::Move, 150, 80, 1},
               {Step::Leave},
               {Step::Enter},
               {Step::Move, 150, 80, 2},
               {Step::Drop, 0, 0, 3}},
              callback);
  run_drag(run);
  ASSERT_TRUE(run.steps_done);
  EXPECT_THAT(run.events, IsEmpty());
  EXPECT_THAT(run.source.answers(), ElementsAre("status refuse", "status refuse", "finished refuse"));
}

TEST(Xdnd, AnOfferWithoutFilesIsRefusedWithoutInput) { expect_refused({"text/plain", "UTF8_STRING"}, true); }

// No recorder is installed here, so the source's answers carry the check.
TEST(Xdnd, AWindowWithoutAnInputCallbackRefusesFiles) { expect_refused({"text/uri-list"}, false); }

}  // namespace
}  // namespace zuda_x11
