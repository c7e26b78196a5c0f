// What the user feels: the built lomira-ai-chat executable, a fresh process
// for every figure, on this process's private Xvfb (Mesa's llvmpipe, the
// program's 900 × 576 window), in a Home of its own (HOME and XDG folders),
// on the session bus and keyring the run is started in
// (crates/xkeychain/testing/secret-service-session; scripts/bench-user-feels
// runs it so). Its conversations are stored beforehand through the
// program's own database code (felt/stored_conversation.h); its models are
// the local LM Studio server of lomira_ai_chat::testing::LocalProviders.
// Input goes through XTest where a user clicks, types and turns the wheel;
// what the window shows is read through XDamage and its pixels, all from
// this process (felt/watched_window.h defines a frame, settling and a key's
// latency). The peers are measured the same way in the same run: a GTK3
// entry (zenity --entry) for every key latency, a GTK4 editor
// (gnome-text-editor) showing the same text for the scroll.
//
// Each benchmark runs its scenario once (the time column is the scenario's
// length, not a figure); the figures are its counters:
//
// - BM_FeltStart/conversations:<n>: the program exec'd five times, each
//   right after the floor (bench/floor's EGL program in a window of the same
//   900 × 576), each watched from before its window is first mapped
//   (felt/programs.h's exec_to_first_content). first_content_ms: from the
//   exec to the first frame that draws the page (the first DAMAGE report
//   after which the window is not all of one colour, so neither the map's
//   background nor a blank clear: felt/watched_window.h), median, and
//   first_content_max_ms; map_ms, from the exec to the map request, median;
//   floor_first_content_ms and floor_map_ms, the floor's, median;
//   content_over_floor. With 0
//   conversations each start has a fresh Home (the database is made,
//   migrated and seeded while the program starts) and so no shader cache
//   (llvmpipe compiles every shader the first frame draws with); with 1,000
//   one Home holds them for every start, and the starts share the build's
//   shader cache, as a returning user's starts do.
// - BM_FeltKeyToScreen/<conversation>: 100 keys into the input of an open
//   conversation, a letter and BackSpace by turns, each sent 60 ms after the
//   one before showed. p50_ms, p99_ms, max_ms: the keys' latencies;
//   gtk3_p50_ms, gtk3_p99_ms, gtk3_max_ms: the GTK3 entry's for the same
//   keys, measured just before; p50_over_gtk3. Conversations: short (one
//   exchange); one_long_reply (a question and a finished 200 KB reply);
//   three_long_replies (three threads, each with a finished 200 KB reply);
//   three_streaming (three threads whose replies stream at 40 pieces a
//   second while the keys are typed; a piece is a word).
// - BM_FeltCaretAndIdle/<conversation>: the program's processor time (utime +
//   stime of all its threads, % of a core), frames and wake-ups (voluntary
//   context switches) per second over 10 s: idle_* with the conversation
//   open and nothing focused, caret_* once the input is focused and its
//   caret blinks; idle_threads, the program's threads at the end of its idle
//   span, idle_threads_most the most at any moment of it (sampled every
//   250 ms); gtk3_caret_cpu_percent for the GTK3 entry's blinking caret.
//   Conversations: one_long_reply, three_long_replies, one_code_block (a
//   question and a finished reply that is one 500 KB fenced Rust block,
//   shown from its end as the conversation opens).
// - BM_FeltStreamCpu/threads:<n>: replies streaming at 40 pieces a second
//   into a short conversation, the input focused. One thread:
//   cpu_percent_at_<n>KB and frames_per_s_at_<n>KB over 4.5 s of a word to a
//   piece once the reply is 0, 50, 100 and 200 KB long (from 1 s into each
//   measured part; between the parts the pieces are about 1 KB each, at the
//   same pace, to reach the next length sooner). Three threads:
//   cpu_percent, frames_per_s over 10.5 s from the start of the replies.
// - BM_FeltFastReply/KB:<n>: a reply of n KB, a word to a piece, sent as fast
//   as the server sends it (written in 16 KB chunks). frames_per_s and
//   longest_frame_ms (the longest gap between frames) from the send until
//   the window settles with the whole reply stored; last_byte_to_shown_ms,
//   from the server's writing its last byte to the window's last frame;
//   send_to_shown_ms; idle_rss_mb (VmRSS with the conversation open),
//   peak_rss_mb (VmHWM once shown) and peak_over_idle_mb.
// - BM_FeltReplyWrites/pieces_per_s:<p>/KB:<n>: a reply of n KB in 200
//   pieces of whole words, at p pieces a second, into a short conversation.
//   written_MB: what the program had written to storage (/proc/<pid>/io
//   write_bytes) from the send until the reply is stored and the window has
//   settled; written_over_reply; written_over_goal, against four times the
//   reply plus 1 MB; stream_s.
// - BM_FeltScroll: 300 wheel steps at 60 a second over a conversation of 200
//   messages of about 4 KB of Markdown each. frames_per_s, interval_p50_ms,
//   interval_p99_ms (between frames while the wheel turns), cpu_percent;
//   gtk4_* the same for the GTK4 editor showing the same text, 900 × 576.
// - BM_FeltOpenConversation: that conversation opened from the sidebar, three
//   times, each in a fresh program: messages_shown_ms from the click to the
//   first frame that draws the whole lane (median); open_ms from the click to
//   the window's last frame before it settled (median), open_max_ms. The
//   difference is mostly the input's arrival from the middle of the page,
//   about a second of animation.
// - BM_FeltNextMessage: a message sent (Return) after a short conversation and
//   after a 200 KB reply, three times each: stored_ms_after_short and
//   stored_ms_after_200KB (medians), from the key to the reply's being in
//   the database, read from outside.
//
// Goals are the issue's (docs in the README's "Benchmarks of what the user
// feels"); nothing here checks them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "felt/process_figures.h"
#include "felt/programs.h"
#include "felt/stored_conversation.h"
#include "felt/watched_window.h"
#include "http_client/testing/byte_cuts.h"
#include "http_client/testing/reply.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "xstd/error.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/x_server.h"

namespace user_feels {
namespace {

using http_client::testing::Gate;
using http_client::testing::Reply;
using lomira_ai_chat::testing::LocalProviders;
using zuda_x11::testing::RecordingWindowManager;

constexpr int kKeys = 100;
constexpr auto kKeyGap = std::chrono::milliseconds(60);
// Typed first, to find where the keys show: wide letters only, so that each
// changes more columns than a caret's blink.
constexpr std::string_view kFirstWord = "moon";
// 40 pieces a second.
constexpr auto kPieceGap = std::chrono::milliseconds(25);
constexpr auto kQuietSpan = std::chrono::seconds(10);
constexpr int kWheelSteps = 300;
constexpr auto kWheelPeriod = std::chrono::microseconds(1'000'000 / 60);
constexpr std::size_t kKB = 1024;
constexpr auto kGateBound = std::chrono::milliseconds(120'000);
// How long a fast reply may take to show: today's program shows a reply of
// 1 MB in words minutes after its last byte.
constexpr auto kFastReplyBound = std::chrono::minutes(15);

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }
double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The conversations the scenarios open.
enum Conversation : int { kShort, kOneLongReply, kThreeLongReplies, kThreeStreaming, kOneCodeBlock };

ConversationShape shape_of(Conversation conversation) {
  switch (conversation) {
    case kOneLongReply: return {.threads = 1, .reply_bytes = 200 * kKB};
    case kThreeLongReplies: return {.threads = 3, .reply_bytes = 200 * kKB};
    case kThreeStreaming: return {.threads = 3};
    case kOneCodeBlock: return {.threads = 1, .reply_bytes = 500 * kKB, .reply_kind = ReplyKind::kRustBlock};
    case kShort: break;
  }
  return {};
}

const char* name_of(Conversation conversation) {
  switch (conversation) {
    case kOneLongReply: return "one_long_reply";
    case kThreeLongReplies: return "three_long_replies";
    case kThreeStreaming: return "three_streaming";
    case kOneCodeBlock: return "one_code_block";
    case kShort: break;
  }
  return "short";
}

// 200 messages of about 4 KB of Markdown.
constexpr ConversationShape kLongConversation{
    .threads = 1, .exchanges = 100, .question_bytes = 4 * kKB, .reply_bytes = 4 * kKB};

// `text`'s pieces as LM Studio's events.
std::vector<std::string> events_of(const std::string& text) {
  std::vector<std::string> events;
  for (const std::string& piece : lomira_ai_chat::testing::reply_pieces(text)) {
    events.push_back(LocalProviders::lm_studio_event(piece));
  }
  return events;
}

// The chat requests the server has received.
std::size_t chat_requests(const LocalProviders& providers) {
  const auto requests = providers.lm_studio.requests();
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [](const auto& request) { return request.method == "POST"; }));
}

// Waits until the server has received `count` chat requests.
bool wait_for_chat_requests(const LocalProviders& providers, std::size_t count) {
  const auto deadline = Clock::now() + kWaitBound;
  while (chat_requests(providers) < count) {
    if (Clock::now() >= deadline) return false;
    providers.lm_studio.wait_for_requests(providers.lm_studio.request_count() + 1, std::chrono::milliseconds(100));
  }
  return true;
}

// When `gate` opens, taken on a thread of its own; none when it does not
// open within the bound.
using GateTime = std::shared_future<std::optional<Clock::time_point>>;
GateTime time_of(Gate gate) {
  return std::async(std::launch::async, [gate]() -> std::optional<Clock::time_point> {
    if (!gate.wait_for(kFastReplyBound)) return std::nullopt;
    return Clock::now();
  });
}

// Whether the gate timed by `opening` had opened by `when`.
bool opened_by(const GateTime& opening, Clock::time_point when) {
  if (opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  return opening.get() && *opening.get() <= when;
}

// Fails the benchmark with `what` and the end of the program's output.
void fail(benchmark::State& state, const std::string& what, const std::string& output = {}) {
  const std::string tail = output.size() > 600 ? output.substr(output.size() - 600) : output;
  state.SkipWithError((what + (tail.empty() ? "" : "; the program's output ends: " + tail)).c_str());
}

void fail(benchmark::State& state, const xstd::Error& error) { state.SkipWithError(error.report().c_str()); }

// The run's X server, once the session's bus is known to be there.
bool set_up_run(benchmark::State& state) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    fail(state, "no session bus: run the benchmarks through crates/xkeychain/testing/secret-service-session "
                "(scripts/bench-user-feels does)");
    return false;
  }
  zuda_x11::testing::x_server();
  return true;
}

// The program started on the stored conversation `shape`, with `providers`
// as its models, the conversation open and, when `focused`, its input
// focused; none after failing `state`.
std::optional<ChatProgram> program_showing(benchmark::State& state, const ConversationShape& shape,
                                           const LocalProviders& providers, const RecordingWindowManager& wm,
                                           bool focused) {
  if (!store_conversation(shape)) {
    fail(state, "the conversation could not be stored");
    return std::nullopt;
  }
  lomira_ai_chat::testing::write_app_config(providers.config());
  auto program = ChatProgram::start(wm);
  if (!program) {
    fail(state, program.error());
    return std::nullopt;
  }
  if (auto opened = program->open_stored_conversation(); !opened) {
    fail(state, opened.error());
    return std::nullopt;
  }
  if (auto input = focused ? program->focus_input() : xstd::Result<void>(); !input) {
    fail(state, input.error());
    return std::nullopt;
  }
  return *std::move(program);
}

// The stored threads' model on the local server, replying `reply`.
void offer_local_model(LocalProviders& providers, std::string_view reply = "A short reply.") {
  providers.list_lm_studio_models({kModel});
  providers.lm_studio_replies(reply);
}

// Waits until the window has shown `count` frames; false when the bound
// passes first.
bool wait_for_frames(WatchedWindow& window, std::size_t count) {
  const auto deadline = Clock::now() + kWaitBound;
  std::size_t seen = 0;
  while (seen < count && Clock::now() < deadline) {
    seen += window.frames_until(std::min(deadline, Clock::now() + std::chrono::milliseconds(100))).size();
  }
  return seen >= count;
}


struct QuietFigures {
  double cpu_percent = 0;
  double frames_per_s = 0;
  double wakeups_per_s = 0;
  // The process's threads at the end of the span, and the most it had at
  // any sample of it (every 250 ms).
  double threads = 0;
  double threads_most = 0;
};

double threads_of(pid_t pid) {
  std::error_code gone;
  const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", gone);
  return gone ? 0.0 : static_cast<double>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// What the window's process does over `span` while nobody touches it.
std::optional<QuietFigures> over_quiet_span(WatchedWindow& window, Clock::duration span) {
  window.forget_reports();
  const auto start = Clock::now();
  const auto before = process_times(window.pid());
  std::size_t frames = 0;
  double threads_most = threads_of(window.pid());
  for (auto next = start; next < start + span;) {
    next = std::min(start + span, next + std::chrono::milliseconds(250));
    frames += window.frames_until(next).size();
    threads_most = std::max(threads_most, threads_of(window.pid()));
  }
  const auto after = process_times(window.pid());
  if (!before || !after) return std::nullopt;
  const double elapsed = seconds(Clock::now() - start);
  return QuietFigures{.cpu_percent = cpu_percent(*before, *after, elapsed),
                      .frames_per_s = static_cast<double>(frames) / elapsed,
                      .wakeups_per_s = static_cast<double>(wakeups_between(*before, *after)) / elapsed,
                      .threads = threads_of(window.pid()),
                      .threads_most = threads_most};
}

// ---- The start ------------------------------------------------------------------

constexpr int kStarts = 5;
constexpr const char* kWindowSize[] = {"900", "576"};

// `count` conversations in the Home's database: one stored through the
// program's own code (which makes and migrates the database), the others
// added beside it.
bool store_conversations(int count) {
  if (!store_conversation({})) return false;
  lomira_ai_chat::testing::execute_sql(
      lomira_ai_chat::testing::app_database_file(),
      fmt::format("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
                  "INSERT INTO conversations (name, provider_id, is_pinned, is_temporary) "
                  "SELECT 'Conversation ' || i, 'lm-studio', i % 10 = 0, 0 FROM n",
                  count));
  return true;
}

void BM_FeltStart(benchmark::State& state) {
  const int conversations = static_cast<int>(state.range(0));
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    RecordingWindowManager wm;
    std::optional<Home> stored;
    if (conversations > 0) {
      stored.emplace();
      if (!store_conversations(conversations)) return fail(state, "the conversations could not be stored");
    }
    std::vector<double> floor_ms, floor_map_ms, map_ms, content_ms;
    for (int start = 0; start < kStarts; ++start) {
      std::optional<Home> fresh;
      // The test library points every child at the build's shader cache,
      // where earlier runs left the program's shaders compiled (and sets it
      // again for each child it starts); a fresh home's programs use the
      // home's own cache folder instead.
      lomira_ai_chat::testing::EnvChanges shader_cache;
      if (!stored) {
        fresh.emplace();
        shader_cache.emplace_back("MESA_SHADER_CACHE_DIR", std::nullopt);
      }
      {
        auto floor = exec_to_first_content(wm, [&] {
          return lomira_ai_chat::testing::ProgramRun::start_other(
              {LOMIRA_FLOOR_PROGRAM, "--window", kWindowSize[0], kWindowSize[1]}, shader_cache);
        });
        if (!floor) return fail(state, std::move(floor).error().context("starting the floor"));
        floor_ms.push_back(ms(floor->to_content));
        floor_map_ms.push_back(ms(floor->to_map));
      }
      auto program =
          exec_to_first_content(wm, [&] { return lomira_ai_chat::testing::ProgramRun::start(shader_cache); });
      if (!program) return fail(state, std::move(program).error().context("starting the program"));
      content_ms.push_back(ms(program->to_content));
      map_ms.push_back(ms(program->to_map));
      if (start == 0) program->started.window->save_shown(fmt::format("start-{}_conversations", conversations));
    }
    state.counters["first_content_ms"] = percentile(content_ms, 0.5);
    state.counters["first_content_max_ms"] = percentile(content_ms, 1.0);
    state.counters["map_ms"] = percentile(map_ms, 0.5);
    state.counters["floor_first_content_ms"] = percentile(floor_ms, 0.5);
    state.counters["floor_map_ms"] = percentile(floor_map_ms, 0.5);
    state.counters["content_over_floor"] = percentile(content_ms, 0.5) / percentile(floor_ms, 0.5);
  }
}
BENCHMARK(BM_FeltStart)->ArgName("conversations")->Arg(0)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

// ---- Keys -------------------------------------------------------------------

void BM_FeltKeyToScreen(benchmark::State& state) {
  const auto conversation = static_cast<Conversation>(state.range(0));
  state.SetLabel(name_of(conversation));
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    std::optional<std::vector<double>> peer;
    {
      const Home home;
      auto entry = start_gtk3_entry(wm);
      if (!entry) return fail(state, entry.error());
      auto area = entry->window->find_typing_area(kFirstWord);
      if (!area) return fail(state, std::move(area).error().context("typing into the GTK3 entry"));
      auto latencies = entry->window->key_latencies_ms(*area, kKeys, kKeyGap);
      if (!latencies) return fail(state, std::move(latencies).error().context("typing into the GTK3 entry"));
      peer = *std::move(latencies);
      entry->window->save_shown("key_to_screen-gtk3_entry");
    }

    const Home home;
    LocalProviders providers;
    offer_local_model(providers);
    if (conversation == kThreeStreaming) {
      // Longer than the keys take.
      providers.lm_studio_replies(
          Reply::stream(200, "text/event-stream").chunks(events_of(markdown_text(7, 64 * kKB)), kPieceGap));
    }
    auto program = program_showing(state, shape_of(conversation), providers, wm, true);
    if (!program) return;
    auto area = program->window().find_typing_area(kFirstWord);
    if (!area) return fail(state, std::move(area).error().context("typing into the program's input"));
    if (conversation == kThreeStreaming) {
      program->window().input().type_key("Return");
      if (!wait_for_chat_requests(providers, 3)) return fail(state, "the replies were not asked for", program->output());
      // The streams on screen before the first key.
      if (!wait_for_frames(program->window(), 10)) return fail(state, "the replies did not stream", program->output());
    }
    auto latencies = program->window().key_latencies_ms(*area, kKeys, kKeyGap);
    if (!latencies) return fail(state, std::move(latencies).error().context("typing into the program's input"));
    program->window().save_shown(fmt::format("key_to_screen-{}", name_of(conversation)));

    state.counters["p50_ms"] = percentile(*latencies, 0.50);
    state.counters["p99_ms"] = percentile(*latencies, 0.99);
    state.counters["max_ms"] = percentile(*latencies, 1.0);
    state.counters["gtk3_p50_ms"] = percentile(*peer, 0.50);
    state.counters["gtk3_p99_ms"] = percentile(*peer, 0.99);
    state.counters["gtk3_max_ms"] = percentile(*peer, 1.0);
    state.counters["p50_over_gtk3"] = percentile(*latencies, 0.50) / percentile(*peer, 0.50);
  }
}
BENCHMARK(BM_FeltKeyToScreen)
    ->ArgName("conversation")
    ->DenseRange(kShort, kThreeStreaming)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// ---- The caret, and nothing at all -------------------------------------------

void BM_FeltCaretAndIdle(benchmark::State& state) {
  const auto conversation = static_cast<Conversation>(state.range(0));
  state.SetLabel(name_of(conversation));
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    std::optional<QuietFigures> peer;
    {
      const Home home;
      auto entry = start_gtk3_entry(wm);
      if (!entry) return fail(state, entry.error());
      peer = over_quiet_span(*entry->window, kQuietSpan);
    }

    const Home home;
    LocalProviders providers;
    offer_local_model(providers);
    auto program = program_showing(state, shape_of(conversation), providers, wm, false);
    if (!program) return;
    const auto idle = over_quiet_span(program->window(), kQuietSpan);
    if (auto input = program->focus_input(); !input) return fail(state, input.error());
    const auto caret = over_quiet_span(program->window(), kQuietSpan);
    program->window().save_shown(fmt::format("caret-{}", name_of(conversation)));
    if (!peer || !idle || !caret) return fail(state, "a process went away while measured", program->output());

    state.counters["idle_cpu_percent"] = idle->cpu_percent;
    state.counters["idle_frames_per_s"] = idle->frames_per_s;
    state.counters["idle_wakeups_per_s"] = idle->wakeups_per_s;
    state.counters["idle_threads"] = idle->threads;
    state.counters["idle_threads_most"] = idle->threads_most;
    state.counters["caret_cpu_percent"] = caret->cpu_percent;
    state.counters["caret_frames_per_s"] = caret->frames_per_s;
    state.counters["caret_wakeups_per_s"] = caret->wakeups_per_s;
    state.counters["gtk3_caret_cpu_percent"] = peer->cpu_percent;
    state.counters["gtk3_caret_frames_per_s"] = peer->frames_per_s;
  }
}
BENCHMARK(BM_FeltCaretAndIdle)
    ->ArgName("conversation")
    ->Arg(kOneLongReply)
    ->Arg(kThreeLongReplies)
    ->Arg(kOneCodeBlock)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// ---- Streaming ----------------------------------------------------------------

constexpr auto kStretch = std::chrono::seconds(6);
constexpr auto kSettling = std::chrono::seconds(1);

// The CPU and frames of the window's process from `start + kSettling` to
// `start + span - 0.5 s`, while a reply streams steadily.
std::optional<QuietFigures> over_stream(WatchedWindow& window, Clock::time_point start, Clock::duration span) {
  window.frames_until(start + kSettling);
  return over_quiet_span(window, span - kSettling - std::chrono::milliseconds(500));
}

void BM_FeltStreamCpu(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    const Home home;
    LocalProviders providers;
    offer_local_model(providers);
    // The reply at 40 pieces a second throughout: a word to a piece while
    // measured, at each length; pieces of about 1 KB in between, to reach
    // the next length sooner. A mark tells when each measured part begins.
    const std::vector<std::size_t> lengths_kb =
        threads == 1 ? std::vector<std::size_t>{0, 50, 100, 200} : std::vector<std::size_t>{0};
    const auto measured_span = threads == 1 ? Clock::duration(kStretch) : Clock::duration(2 * kStretch);
    const std::size_t measured_pieces = measured_span / kPieceGap;
    const std::vector<std::string> words = lomira_ai_chat::testing::reply_pieces(markdown_text(11, 260 * kKB));
    std::vector<Gate> measured_starts(lengths_kb.size());
    Reply reply = Reply::stream(200, "text/event-stream");
    std::size_t next = 0;
    std::size_t text_bytes = 0;
    for (std::size_t part = 0; part < lengths_kb.size(); ++part) {
      std::vector<std::string> events;
      while (next < words.size() && text_bytes < lengths_kb[part] * kKB) {
        std::string piece;
        while (next < words.size() && piece.size() < kKB) piece += words[next++];
        text_bytes += piece.size();
        events.push_back(LocalProviders::lm_studio_event(piece));
      }
      if (!events.empty()) reply = std::move(reply).chunks(std::move(events), kPieceGap).pause(kPieceGap);
      events.clear();
      while (next < words.size() && events.size() < measured_pieces) {
        text_bytes += words[next].size();
        events.push_back(LocalProviders::lm_studio_event(words[next++]));
      }
      reply = std::move(reply).mark(measured_starts[part]).chunks(std::move(events), kPieceGap).pause(kPieceGap);
    }
    providers.lm_studio_replies(std::move(reply).chunk(std::string(LocalProviders::kLmStudioEnd)));

    auto program = program_showing(state, {.threads = threads}, providers, wm, true);
    if (!program) return;
    lomira_ai_chat::testing::type_text("go");
    program->window().input().type_key("Return");
    for (std::size_t part = 0; part < lengths_kb.size(); ++part) {
      if (!measured_starts[part].wait_for(kGateBound)) return fail(state, "the reply was not asked for", program->output());
      const auto figures = over_stream(program->window(), Clock::now(), measured_span);
      if (!figures) return fail(state, "the program went away while measured", program->output());
      if (threads == 1) {
        state.counters[fmt::format("cpu_percent_at_{}KB", lengths_kb[part])] = figures->cpu_percent;
        state.counters[fmt::format("frames_per_s_at_{}KB", lengths_kb[part])] = figures->frames_per_s;
      } else {
        state.counters["cpu_percent"] = figures->cpu_percent;
        state.counters["frames_per_s"] = figures->frames_per_s;
      }
    }
    program->window().save_shown(fmt::format("stream_cpu-threads_{}", threads));
    if (chat_requests(providers) < static_cast<std::size_t>(threads)) {
      return fail(state, "not every thread asked for its reply", program->output());
    }
  }
}
BENCHMARK(BM_FeltStreamCpu)->ArgName("threads")->Arg(1)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1);

// ---- A reply as fast as it comes -------------------------------------------------

void BM_FeltFastReply(benchmark::State& state) {
  const std::size_t kb = static_cast<std::size_t>(state.range(0));
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    const Home home;
    LocalProviders providers;
    offer_local_model(providers);
    const std::string text = markdown_text(13, kb * kKB);
    std::string body;
    for (const std::string& event : events_of(text)) body += event;
    body += LocalProviders::kLmStudioEnd;
    Gate last_byte;
    providers.lm_studio_replies(Reply::stream(200, "text/event-stream")
                                    .chunks(http_client::testing::split_every(body, 16 * kKB))
                                    .mark(last_byte));
    const GateTime last_byte_at = time_of(last_byte);
    // Ends the wait for the last byte however the scenario ends.
    const struct Unblock {
      Gate gate;
      ~Unblock() { gate.open(); }
    } unblock{last_byte};

    auto program = program_showing(state, {}, providers, wm, true);
    if (!program) return;
    const auto idle = process_memory(program->pid());
    lomira_ai_chat::testing::type_text("go");
    program->window().forget_reports();
    const auto sent = Clock::now();
    program->window().input().type_key("Return");
    std::vector<Frame> frames;
    // Settled after the last byte went out, and the whole reply stored:
    // shown, not waiting between two frames of it.
    const std::string stored_reply =
        fmt::format("SELECT length(content) >= {} FROM messages WHERE role = 'Assistant' ORDER BY id DESC LIMIT 1",
                    text.size());
    while (true) {
      const auto looked = Clock::now();
      if (!program->settle(&frames, kFastReplyBound)) {
        return fail(state, "the window did not settle", program->output());
      }
      if (opened_by(last_byte_at, looked) &&
          lomira_ai_chat::testing::query_text(lomira_ai_chat::testing::app_database_file(), stored_reply.c_str()) ==
              "1") {
        break;
      }
      if (Clock::now() - sent > kFastReplyBound) return fail(state, "the reply was not shown", program->output());
    }
    const auto peak = process_memory(program->pid());
    program->window().save_shown(fmt::format("fast_reply-{}KB", kb));
    const Clock::time_point last_byte_time = *last_byte_at.get();
    // Shown with the last frame that drew more than the caret; the caret's
    // frames after it are not the reply's.
    const auto shown = std::find_if(frames.rbegin(), frames.rend(), [](const Frame& frame) {
                         return !contains(ChatProgram::kInputBox, frame.bounds);
                       }).base();
    frames.erase(shown, frames.end());
    if (frames.size() < 2 || !idle || !peak) return fail(state, "the reply showed no frames", program->output());

    double longest = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) longest = std::max(longest, ms(frames[i].at - frames[i - 1].at));
    state.counters["frames_per_s"] =
        static_cast<double>(frames.size() - 1) / seconds(frames.back().at - frames.front().at);
    state.counters["longest_frame_ms"] = longest;
    state.counters["last_byte_to_shown_ms"] = std::max(0.0, ms(frames.back().at - last_byte_time));
    state.counters["send_to_shown_ms"] = ms(frames.back().at - sent);
    state.counters["idle_rss_mb"] = idle->resident_mb;
    state.counters["peak_rss_mb"] = peak->peak_resident_mb;
    state.counters["peak_over_idle_mb"] = peak->peak_resident_mb - idle->resident_mb;
  }
}
BENCHMARK(BM_FeltFastReply)->ArgName("KB")->Arg(200)->Arg(1024)->Unit(benchmark::kSecond)->Iterations(1);

// ---- What a streamed reply writes -------------------------------------------------

// A reply of n KB in 200 pieces, each a run of whole words, at a pace of
// pieces a second; pieces sent in the same 5 ms go out as one chunk.
constexpr std::size_t kPaced = 200;

std::vector<std::string> paced_pieces(const std::string& text) {
  const std::size_t target = std::max<std::size_t>(1, text.size() / kPaced);
  std::vector<std::string> pieces;
  for (const std::string& word : lomira_ai_chat::testing::reply_pieces(text)) {
    if (pieces.empty() || pieces.back().size() >= target) pieces.emplace_back();
    pieces.back() += word;
  }
  return pieces;
}

void BM_FeltReplyWrites(benchmark::State& state) {
  const int per_second = static_cast<int>(state.range(0));
  const std::size_t kb = static_cast<std::size_t>(state.range(1));
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    const Home home;
    LocalProviders providers;
    offer_local_model(providers);
    const std::string text = markdown_text(17, kb * kKB);
    const std::vector<std::string> pieces = paced_pieces(text);
    const std::size_t together = std::max(1, per_second / 200);
    std::vector<std::string> chunks;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i % together == 0) chunks.emplace_back();
      chunks.back() += LocalProviders::lm_studio_event(pieces[i]);
    }
    chunks.back() += LocalProviders::kLmStudioEnd;
    const auto gap = std::chrono::milliseconds(1000 * static_cast<int>(together) / per_second);
    providers.lm_studio_replies(Reply::stream(200, "text/event-stream").chunks(std::move(chunks), gap));

    auto program = program_showing(state, {}, providers, wm, true);
    if (!program) return;
    lomira_ai_chat::testing::type_text("go");
    if (!program->settle()) return fail(state, "the window did not settle", program->output());
    const auto before = written_bytes(program->pid());
    const auto sent = Clock::now();
    program->window().input().type_key("Return");
    const std::string stored_reply =
        fmt::format("SELECT length(content) >= {} FROM messages WHERE role = 'Assistant' ORDER BY id DESC LIMIT 1",
                    text.size());
    while (lomira_ai_chat::testing::query_text(lomira_ai_chat::testing::app_database_file(), stored_reply.c_str()) !=
           "1") {
      if (Clock::now() - sent > kFastReplyBound) return fail(state, "the reply was not stored", program->output());
      if (!program->settle()) return fail(state, "the window did not settle", program->output());
    }
    // The reply's last writes (its mark cleared, the title) land too.
    if (!program->settle()) return fail(state, "the window did not settle", program->output());
    const auto after = written_bytes(program->pid());
    if (!before || !after) return fail(state, "the program's writes could not be read", program->output());

    const double written = static_cast<double>(*after - *before);
    const double size = static_cast<double>(text.size());
    state.counters["written_MB"] = written / (1024.0 * 1024.0);
    state.counters["reply_KB"] = size / 1024.0;
    state.counters["written_over_reply"] = written / size;
    state.counters["written_over_goal"] = written / (4 * size + 1024.0 * 1024.0);
    state.counters["stream_s"] = seconds(Clock::now() - sent);
  }
}
BENCHMARK(BM_FeltReplyWrites)
    ->ArgNames({"pieces_per_s", "KB"})
    ->ArgsProduct({{40, 400}, {10, 50, 200}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// ---- Scrolling ------------------------------------------------------------------

struct ScrollFigures {
  double frames_per_s = 0;
  double interval_p50_ms = 0;
  double interval_p99_ms = 0;
  double cpu_percent = 0;
};

// kWheelSteps steps of the wheel's `button` (4 up, 5 down) at 60 a second,
// the pointer at (`x`, `y`) of the window.
std::optional<ScrollFigures> scroll(WatchedWindow& window, int x, int y, unsigned button) {
  window.move_pointer_to(x, y);
  if (!window.settle()) return std::nullopt;
  const auto start = Clock::now() + std::chrono::milliseconds(20);
  const auto end = start + kWheelSteps * kWheelPeriod;
  const auto before = process_times(window.pid());
  std::thread wheel([&] {
    zuda_x11::testing::XTestInput input;
    for (int step = 0; step < kWheelSteps; ++step) {
      std::this_thread::sleep_until(start + step * kWheelPeriod);
      input.click(button);
    }
  });
  const auto frames = window.frames_until(end);
  wheel.join();
  const auto after = process_times(window.pid());
  if (!before || !after) return std::nullopt;
  std::vector<double> intervals;
  for (std::size_t i = 1; i < frames.size(); ++i) intervals.push_back(ms(frames[i].at - frames[i - 1].at));
  const double span = seconds(end - start);
  return ScrollFigures{.frames_per_s = static_cast<double>(frames.size()) / span,
                       .interval_p50_ms = percentile(intervals, 0.50),
                       .interval_p99_ms = percentile(intervals, 0.99),
                       .cpu_percent = cpu_percent(*before, *after, seconds(Clock::now() - start))};
}

// The conversation's text as one Markdown file, for the editor.
std::filesystem::path write_conversation_text(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "conversation.md";
  std::ofstream out(file);
  for (int e = 0; e < kLongConversation.exchanges; ++e) {
    const auto seed = static_cast<std::uint32_t>(2 * e);
    out << markdown_text(seed, kLongConversation.question_bytes) << "\n\n"
        << markdown_text(seed + 1, kLongConversation.reply_bytes) << "\n\n";
  }
  return file;
}

void BM_FeltScroll(benchmark::State& state) {
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    std::optional<ScrollFigures> peer;
    {
      const Home home;
      const auto file = write_conversation_text(home.path());
      auto editor = start_gtk4_editor(wm, file, 900, 576);
      if (!editor) return fail(state, editor.error());
      peer = scroll(*editor->window, editor->window->width() / 2, editor->window->height() / 2, 5);
      if (!peer) return fail(state, "the GTK4 editor went away while measured", editor->run.output());
      editor->window->save_shown("scroll-gtk4_editor");
    }

    const Home home;
    LocalProviders providers;
    offer_local_model(providers);
    auto program = program_showing(state, kLongConversation, providers, wm, false);
    if (!program) return;
    // The conversation opens at its end: the wheel goes up.
    const auto figures = scroll(program->window(), ChatProgram::kMessages[0], ChatProgram::kMessages[1], 4);
    if (!figures) return fail(state, "the program went away while measured", program->output());
    program->window().save_shown("scroll");

    state.counters["frames_per_s"] = figures->frames_per_s;
    state.counters["interval_p50_ms"] = figures->interval_p50_ms;
    state.counters["interval_p99_ms"] = figures->interval_p99_ms;
    state.counters["cpu_percent"] = figures->cpu_percent;
    state.counters["gtk4_frames_per_s"] = peer->frames_per_s;
    state.counters["gtk4_interval_p50_ms"] = peer->interval_p50_ms;
    state.counters["gtk4_interval_p99_ms"] = peer->interval_p99_ms;
    state.counters["gtk4_cpu_percent"] = peer->cpu_percent;
  }
}
BENCHMARK(BM_FeltScroll)->Unit(benchmark::kSecond)->Iterations(1);

// ---- Opening and sending ---------------------------------------------------------

constexpr int kRepeats = 3;

void BM_FeltOpenConversation(benchmark::State& state) {
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    const Home home;
    if (!store_conversation(kLongConversation)) return fail(state, "the conversation could not be stored");
    LocalProviders providers;
    offer_local_model(providers);
    lomira_ai_chat::testing::write_app_config(providers.config());
    std::vector<double> opens;
    std::vector<double> messages_shown;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      auto program = ChatProgram::start(wm);
      if (!program) return fail(state, program.error());
      const auto opening = program->open_stored_conversation();
      if (!opening) return fail(state, opening.error());
      opens.push_back(ms(opening->shown - opening->clicked));
      messages_shown.push_back(ms(opening->messages_shown - opening->clicked));
      program->window().save_shown("open_conversation");
    }
    state.counters["messages_shown_ms"] = percentile(messages_shown, 0.5);
    state.counters["open_ms"] = percentile(opens, 0.5);
    state.counters["open_max_ms"] = percentile(opens, 1.0);
  }
}
BENCHMARK(BM_FeltOpenConversation)->Unit(benchmark::kSecond)->Iterations(1);

constexpr std::string_view kNextAnswer = "The next answer, stored.";

// Sends kRepeats messages into the open conversation, each once the reply
// to the one before is stored; the ms from each Return to its reply's being
// in the database.
std::optional<std::vector<double>> send_next_messages(ChatProgram& program) {
  std::vector<double> stored;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    lomira_ai_chat::testing::type_text("next question");
    const std::string replies = fmt::format("SELECT count(*) FROM messages WHERE role = 'Assistant' AND "
                                            "content LIKE '%{}%'", kNextAnswer);
    const auto sent = Clock::now();
    program.window().input().type_key("Return");
    const bool in_database = lomira_ai_chat::testing::wait_for_change(
        lomira_ai_chat::testing::app_database_file().parent_path(), [&] {
          return lomira_ai_chat::testing::query_text(lomira_ai_chat::testing::app_database_file(),
                                                     replies.c_str()) == std::to_string(repeat + 1);
        });
    if (!in_database) return std::nullopt;
    stored.push_back(ms(Clock::now() - sent));
    if (!program.settle()) return std::nullopt;
  }
  return stored;
}

void BM_FeltNextMessage(benchmark::State& state) {
  if (!set_up_run(state)) return;
  for (auto _ : state) {
    const RecordingWindowManager wm;
    for (const Conversation conversation : {kShort, kOneLongReply}) {
      const Home home;
      LocalProviders providers;
      offer_local_model(providers, kNextAnswer);
      auto program = program_showing(state, shape_of(conversation), providers, wm, true);
      if (!program) return;
      const auto stored = send_next_messages(*program);
      if (!stored) return fail(state, "a reply was not stored", program->output());
      program->window().save_shown(fmt::format("next_message-after_{}", name_of(conversation)));
      state.counters[conversation == kShort ? "stored_ms_after_short" : "stored_ms_after_200KB"] =
          percentile(*stored, 0.5);
    }
  }
}
BENCHMARK(BM_FeltNextMessage)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace user_feels
