// The program's start and its idle memory, each from a fresh process on a
// private X server (Xvfb, Mesa's software rasteriser), beside the floor: a
// plain EGL program that makes an OpenGL context and draws one frame
// (bench/floor).
//
// - start to first frame: each iteration runs this executable again with a
//   filter selecting the hidden "program_child" case, which does what the
//   program's entry does (the X11 platform, the runner, the start-up
//   routine) and hands its timings back through a pipe: the platform open,
//   the start-up routine (the main window opened and drawn included), and the
//   first frame, taken when the window asks for the frame after the one that
//   presented its first drawing. The iteration's time is the parent's, from
//   the child's spawn to its figures. Two cases: a fresh data folder (the
//   database made and migrated) and one holding 1,000 conversations. Goal:
//   at most twice the floor's start.
// - idle memory: the child stays 5 s after its first frame, then reports
//   VmRSS, RssAnon and RssFile, the C heap in use, and where the resident
//   file pages lie (the program's own file with its built-in fonts, icons
//   and grammars; the graphics driver; other libraries), in MB; the floor's
//   after its frame beside them. Goal: RssAnon at most the floor's + 30 MB,
//   RssFile at most the floor's + 15 MB.
//
// Nothing is measured inside the program itself.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "../zuda-gl/child_process.h"
#include "lomira_ai_chat/heap_policy.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/start_up.h"
#include "xdirs/testing/temp_dir.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_runner.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"
#include "zuda/window/window.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildPipe = "LOMIRA_PROGRAM_CHILD_FD";
constexpr const char* kFloorPipe = "ZUDA_GL_FLOOR_FD";
constexpr std::chrono::seconds kIdle(5);

enum Figure {
  kPlatform,
  kRoutine,
  kFirstFrame,
  kVmRss,
  kRssAnon,
  kRssFile,
  kHeap,
  // Resident file pages by mapping: the program's own file, the graphics
  // driver (Mesa, LLVM), every other library or file.
  kProgramFile,
  kDriverFiles,
  kOtherFiles,
  kFigures
};
using Figures = std::array<double, kFigures>;
// The floor program's: ms from its main to its frame, VmRSS, RssAnon, RssFile.
using FloorFigures = std::array<double, 4>;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// VmRSS, RssAnon and RssFile of this process, the C heap in use, and the
// resident file pages by mapping, in MB.
void read_memory(Figures& figures) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    double kilobytes = 0;
    std::string unit;
    if (key == "VmRSS:" || key == "RssAnon:" || key == "RssFile:") {
      status >> kilobytes >> unit;
      figures[key == "VmRSS:" ? kVmRss : key == "RssAnon:" ? kRssAnon : kRssFile] = kilobytes / 1024.0;
    }
    status.ignore(1 << 10, '\n');
  }
  figures[kHeap] = static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);

  // /proc/self/smaps: a mapping's line names its file (after the inode), and
  // its "Rss:" line follows.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::string file;
  while (std::getline(smaps, line)) {
    if (line.rfind("Rss:", 0) == 0) {
      if (file.empty() || file.front() != '/') continue;
      const double megabytes = std::strtod(line.c_str() + 4, nullptr) / 1024.0;
      const bool driver = file.find("dri") != std::string::npos || file.find("gallium") != std::string::npos ||
                          file.find("LLVM") != std::string::npos || file.find("libGL") != std::string::npos ||
                          file.find("libEGL") != std::string::npos;
      figures[file == program ? kProgramFile : driver ? kDriverFiles : kOtherFiles] += megabytes;
    } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line.front())) &&
               line.find('-') < line.find(' ')) {
      // "start-end perms offset dev inode [path]"
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode;
      fields >> range >> perms >> offset >> device >> inode;
      file.clear();
      std::getline(fields >> std::ws, file);
    }
  }
}

zuda::future::Future<void> report_after_idling(Figures figures, zuda::WeakApp app) {
  co_await app.background_executor().timer(kIdle);
  read_memory(figures);
  bench_child::report(kChildPipe, figures);
}

// In a child: starts as the program does and reports (see above).
void program_child(benchmark::State& state) {
  const bool idle = state.range(0) != 0;
  const auto start = Clock::now();
  Figures figures{};
  lomira_ai_chat::apply_heap_policy();
  std::shared_ptr<zuda::platform::Platform> platform =
      zuda_x11::LinuxPlatform::open_or_exit({.data_folder = lomira_ai_chat::DATA_DIR()});
  figures[kPlatform] = milliseconds_since(start);
  const zuda::app::AppRunner runner(std::move(platform));
  runner.run([&](zuda::AppManager& manager) {
    const auto window = lomira_ai_chat::start_up(manager);
    figures[kRoutine] = milliseconds_since(start);
    if (!window) bench_child::report(kChildPipe, Figures{});
    (void)manager.update_window(*window, [&](zuda::window::Window& window, zuda::App&) {
      // This request presents the first drawing; the next one comes after it.
      window.on_next_frame([&](zuda::window::Window& window, zuda::App&) {
        window.on_next_frame([&](zuda::window::Window&, zuda::App& app) {
          figures[kFirstFrame] = milliseconds_since(start);
          if (!idle) bench_child::report(kChildPipe, figures);
          app.spawn([figures](zuda::WeakApp weak) { return report_after_idling(figures, std::move(weak)); })
              .detach();
        });
      });
    });
  });
  bench_child::report(kChildPipe, Figures{});
}
const bool kChildRegistered = std::getenv(kChildPipe) != nullptr &&
                              benchmark::RegisterBenchmark("program_child", program_child)
                                      ->Arg(0)
                                      ->Arg(1)
                                      ->Iterations(1) != nullptr;

// A data and configuration home for the child, through the variables the
// program reads (set in this process, so the child inherits them).
void use_home(const std::filesystem::path& home) {
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
}

struct Run {
  Figures figures;
  double spawn_to_figures_ms;
};

std::optional<Run> run_program(bool idle) {
  Run run{};
  if (!bench_child::run_and_read(kChildPipe, std::string("^program_child/") + (idle ? "1" : "0") + "/", {},
                                 std::as_writable_bytes(std::span(run.figures)), &run.spawn_to_figures_ms) ||
      run.figures[kFirstFrame] == 0) {
    return std::nullopt;
  }
  return run;
}

struct FloorRun {
  FloorFigures figures;
  double spawn_to_figures_ms;
};

std::optional<FloorRun> run_floor() {
  FloorRun run{};
  if (!bench_child::run_program_and_read(LOMIRA_FLOOR_PROGRAM, {}, kFloorPipe, {},
                                         std::as_writable_bytes(std::span(run.figures)), &run.spawn_to_figures_ms)) {
    return std::nullopt;
  }
  return run;
}

// Adds `count` conversations to the database the program made in `home`
// (a run that idled, so the database had its time to open and migrate).
bool store_conversations(const std::filesystem::path& home, int count) {
  const std::filesystem::path database = home / "data" / "Lomira-AI-Chat" / "db" / "main.sqlite";
  sqlite3* connection = nullptr;
  bool stored = sqlite3_open(database.c_str(), &connection) == SQLITE_OK;
  const std::string statement =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
      ") INSERT INTO conversations (name, provider_id, is_pinned, is_temporary) "
      "SELECT 'Conversation ' || i, 'openai', i % 10 = 0, 0 FROM n";
  stored = stored && sqlite3_exec(connection, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(connection);
  return stored;
}

double median_or_zero(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_ProgramStartToFirstFrame(benchmark::State& state) {
  const int conversations = static_cast<int>(state.range(0));
  zuda_x11::testing::x_server();
  const xdirs::testing::TempDir stored_home;
  if (conversations > 0) {
    use_home(stored_home.path());
    if (!run_program(true) || !store_conversations(stored_home.path(), conversations)) {
      state.SkipWithError("could not store the conversations");
      return;
    }
  }
  enum Series { kStart, kFloorStart, kPlatformMs, kRoutineMs, kFirstFrameMs, kSeries };
  std::array<std::vector<double>, kSeries> series;
  for (auto _ : state) {
    std::optional<xdirs::testing::TempDir> fresh_home;
    if (conversations == 0) {
      fresh_home.emplace();
      use_home(fresh_home->path());
    }
    const auto floor = run_floor();
    const auto program = run_program(false);
    if (!floor || !program) {
      state.SkipWithError(floor ? "the program did not reach its first frame" : "the floor program could not draw");
      return;
    }
    state.SetIterationTime(program->spawn_to_figures_ms / 1000.0);
    series[kStart].push_back(program->spawn_to_figures_ms);
    series[kFloorStart].push_back(floor->spawn_to_figures_ms);
    series[kPlatformMs].push_back(program->figures[kPlatform]);
    series[kRoutineMs].push_back(program->figures[kRoutine] - program->figures[kPlatform]);
    series[kFirstFrameMs].push_back(program->figures[kFirstFrame] - program->figures[kRoutine]);
  }
  state.counters["start_ms"] = median_or_zero(series[kStart]);
  state.counters["floor_start_ms"] = median_or_zero(series[kFloorStart]);
  state.counters["start_over_floor"] = median_or_zero(series[kStart]) / median_or_zero(series[kFloorStart]);
  state.counters["platform_ms"] = median_or_zero(series[kPlatformMs]);
  state.counters["routine_ms"] = median_or_zero(series[kRoutineMs]);
  state.counters["to_first_frame_ms"] = median_or_zero(series[kFirstFrameMs]);
}
BENCHMARK(BM_ProgramStartToFirstFrame)
    ->ArgName("conversations")
    ->Arg(0)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ProgramIdleMemory(benchmark::State& state) {
  zuda_x11::testing::x_server();
  const xdirs::testing::TempDir home;
  use_home(home.path());
  if (!run_program(true) || !store_conversations(home.path(), 1000)) {
    state.SkipWithError("could not store the conversations");
    return;
  }
  for (auto _ : state) {
    const auto floor = run_floor();
    const auto program = run_program(true);
    if (!floor || !program) {
      state.SkipWithError(floor ? "the program did not report its memory" : "the floor program could not draw");
      return;
    }
    state.counters["VmRSS_MB"] = program->figures[kVmRss];
    state.counters["RssAnon_MB"] = program->figures[kRssAnon];
    state.counters["RssFile_MB"] = program->figures[kRssFile];
    state.counters["heap_in_use_MB"] = program->figures[kHeap];
    state.counters["program_file_MB"] = program->figures[kProgramFile];
    state.counters["driver_files_MB"] = program->figures[kDriverFiles];
    state.counters["other_files_MB"] = program->figures[kOtherFiles];
    state.counters["floor_RssAnon_MB"] = floor->figures[2];
    state.counters["floor_RssFile_MB"] = floor->figures[3];
    state.counters["RssAnon_over_floor_MB"] = program->figures[kRssAnon] - floor->figures[2];
    state.counters["RssFile_over_floor_MB"] = program->figures[kRssFile] - floor->figures[3];
  }
}
BENCHMARK(BM_ProgramIdleMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
