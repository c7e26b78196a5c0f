/*
 * Checks the speaking of a message from the request to the sound that comes out. A local test
 * server plays the speech service and answers with an MP3 made here, and the audio goes to a real
 * sound server, watched and recorded by command-line programs. The tests enter in two ways:
 * `click` takes the button's path, where failures end up in the log or in a toast, while `speak`
 * spawns the same work as a task whose result `finish` awaits. The temporary folder is redirected,
 * so that the files left by playback can be listed.
 */
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/speak_message.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/provider/provider_entity.h"
#include "http_client/testing/test_server.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/shown_toasts.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "xai_chat/content_test_support.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/log_capture.h"
#include "xlog/testing/scoped_env.h"
#include "xruntime/spawn_runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

// POSIX leaves this declaration to the program. It is passed on below, so a child sees the
// environment as it is when it starts.
extern char** environ;

namespace lomira_ai_chat::tests {
namespace {

using ai_chat::messages_section::actions_section::kNoAudioOutput;
using ai_chat::messages_section::actions_section::speak_message;
using ai_chat::messages_section::actions_section::speak_text;
using ai_chat::messages_section::actions_section::SpeechResult;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::chrono::seconds kBound(30);  // only catches a hang

// A program the test starts (argument vector, no shell), its standard output
// in a file or in a pipe the test reads; stopped by its id when it goes.
class Program {
 public:
  // `output`: a file for the standard output, or none for a pipe.
  Program(std::vector<std::string> argv, std::optional<std::filesystem::path> output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // -1 marks an end that does not exist; the closing code here and in the destructor skips it.
    int pipe_ends[2] = {-1, -1};
    if (output) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
      // Close-on-exec keeps both original ends out of the child. The copy that dup2 makes as its
      // standard output does not carry the flag and stays open.
      if (::pipe2(pipe_ends, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
      posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    }
    // These pointers lead into the strings of `argv`, which is held by value and so outlives the
    // spawn. The list must end with a null pointer.
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    // Looks the program up in PATH and returns an error number, not -1, on failure. The id is then
    // reset, so that the destructor signals nothing.
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
      ADD_FAILURE() << "could not start " << argv[0];
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end: as long as it is open, reading would never report
    // the end of the child's output.
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    output_ = pipe_ends[0];
  }
  ~Program() {
    // The guard matters because `kill` with -1 would signal every process it may reach. Waiting
    // after the signal reaps the child, and means that the program has ended, with its output file
    // complete, once the destructor returns.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  // A copy would signal the same process and close the same descriptor a second time.
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits for the program to end; its exit status.
  int wait() {
    // The id is given up as it is waited for, so the destructor cannot signal a number the system
    // may have reused. A program ended by a signal has no exit status and gives -1.
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The next line of its output; none at its end, or when nothing came
  // within `bound` (zero: only what is there already).
  std::optional<std::string> line(std::chrono::milliseconds bound) {
    for (;;) {
      // Complete lines already read are served first: with "a\nb" buffered this returns "a" and
      // keeps "b" for the next call.
      if (const auto end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      pollfd ready{.fd = output_, .events = POLLIN, .revents = 0};
      // The bound applies to each wait for data, so a line that arrives in pieces can take longer
      // in all. With 0, poll returns at once.
      if (::poll(&ready, 1, static_cast<int>(bound.count())) <= 0) return std::nullopt;
      char chunk[512];
      const ssize_t got = ::read(output_, chunk, sizeof chunk);
      // 0 is the end of the output and a negative value an error; text without a final newline
      // stays in the buffer.
      if (got <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffered_;
};

// `seconds` of a 440 Hz tone as MP3, encoded by lame from a WAV file.
std::string tone_mp3(const std::filesystem::path& folder, double seconds) {
  constexpr std::uint32_t kRate = 22050;
  // Two seconds give 44100 frames, hence 88200 bytes of samples and a RIFF size of 88236.
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  std::string wav;
  // Appends the low `bytes` bytes of a value in WAV's little-endian order: 22050 is 0x5622, so
  // four bytes come out as 22 56 00 00.
  const auto put = [&wav](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  wav += "RIFF";
  // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8 for
  // the data chunk's header, 36 in all, then two bytes a frame.
  put(36 + frames * 2, 4);
  wav += "WAVEfmt ";
  // A 16-byte format chunk: PCM, one channel, the sample rate, bytes per second, bytes per frame,
  // bits per sample.
  put(16, 4), put(1, 2), put(1, 2), put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2);
  wav += "data";
  put(frames * 2, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double sample = 8000 * std::sin(2 * std::numbers::pi * 440 * i / kRate);
    // The sample goes through a signed 16-bit value first, so a negative one keeps its two's
    // complement bits: -1 is written as ff ff.
    put(static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)), 2);
  }
  const auto wav_path = folder / "tone.wav";
  const auto mp3_path = folder / "tone.mp3";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // lame reads it.
  std::ofstream(wav_path, std::ios::binary) << wav;
  Program lame({"lame", "--quiet", wav_path.string(), mp3_path.string()}, std::nullopt);
  EXPECT_EQ(lame.wait(), 0) << "lame failed";
  std::ifstream mp3(mp3_path, std::ios::binary);
  return {std::istreambuf_iterator<char>(mp3), {}};
}

// The sound server's stream events ("Event 'new' on sink-input #3"), as
// pactl reports them.
class SinkInputs {
 public:
  // Returns once pactl listens: it reports a change made after it started.
  SinkInputs() {
    // Subscribing gives no sign of being ready, so the volume is changed until an event about it
    // is seen. The level alternates between 90% and 100%, because setting the same one again need
    // not be a change.
    for (int attempt = 0; attempt < 100; ++attempt) {
      Program change({"pactl", "set-sink-volume", "speakers", attempt % 2 == 0 ? "90%" : "100%"}, std::nullopt);
      EXPECT_EQ(change.wait(), 0);
      while (const auto event = pactl_.line(std::chrono::milliseconds(100))) {
        // The "#" keeps this from matching "on sink-input #", which is about streams.
        if (event->find("on sink #") != std::string::npos) return;
      }
    }
    ADD_FAILURE() << "pactl reports no events";
  }

  // Reads events until `count` streams were opened; false when they were not
  // within the bound, or one closed before.
  bool wait_opened(int count) {
    // `count` is the total since this object was made. Any stream closed by then fails the wait,
    // so success means that all of them were open together.
    while (opened_ < count) {
      const auto event = next(kBound);
      if (!event) return false;
      if (closed_ > 0) return false;
    }
    return true;
  }
  // Reads what has come so far; the streams closed until now.
  int closed_so_far() {
    // A bound of 0 takes only the events that are already there; the loop ends at the first empty
    // read.
    while (next(std::chrono::milliseconds(0))) {
    }
    return closed_;
  }

 private:
  // Both counting methods read through here, so no stream event passes uncounted. Other events are
  // returned as well, and the callers only look at whether one came.
  std::optional<std::string> next(std::chrono::milliseconds bound) {
    auto event = pactl_.line(bound);
    if (event && event->find("on sink-input") != std::string::npos) {
      if (event->starts_with("Event 'new'")) ++opened_;
      if (event->starts_with("Event 'remove'")) ++closed_;
    }
    return event;
  }

  // Started as a member, so pactl is already running when the constructor's body makes its first
  // volume change.
  Program pactl_{{"pactl", "subscribe"}, std::nullopt};
  int opened_ = 0;
  int closed_ = 0;
};

// Work with nothing to wait for: it is done as soon as a runtime worker picks it up.
zuda::future::Future<int> seven() { co_return 7; }

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  return {std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()};
}

// The order of the members matters, since later ones are built from earlier ones: the environment
// variable needs the folder, the provider needs the client and the server, and the toast record
// needs the toaster. They go in reverse, so the variable is restored before its folder is removed.
struct Speaking : ::testing::Test {
  testing::ChatApp f;
  TestServer server;
  xdirs::testing::TempDir temp;  // the temporary folder the audio goes to
  xdirs::testing::TempDir work;  // the test's own files
  xlog::testing::ScopedEnv tmpdir{"TMPDIR", temp.path().string()};
  xlog::testing::LogCapture capture;
  std::shared_ptr<http_client::HttpClient> client = new_http_client();
  ai::provider::ProviderEntity open_ai = f.update([&](zuda::App& app) {
    auto entity = ai::provider::open_ai_provider_entity(client, app);
    entity.update(app, [&](ai::provider::Provider& provider, zuda::Context<ai::provider::Provider>&) {
      // Sends the provider's requests to the local server instead of the public service.
      provider.set_api_base_(xstd::SharedString(server.url("")));
      provider.set_api_key_(xstd::SharedString("test-key"));
    });
    return entity;
  });
  zuda::Entity<xai_chat::Toaster> toaster =
      f.update([](zuda::App& app) { return lomira_ui::components::toaster_entity(app); });
  testing::ShownToasts shown_toasts =
      f.update([&](zuda::App& app) { return testing::ShownToasts(toaster, app); });

  void set_key(std::optional<std::string> key) {
    f.update([&](zuda::App& app) {
      open_ai.update(app, [&](ai::provider::Provider& provider, zuda::Context<ai::provider::Provider>&) {
        // None takes the key away, which is different from an empty key.
        provider.set_api_key_(key ? std::optional(xstd::SharedString(*key)) : std::nullopt);
      });
    });
  }
  void reply_with_tone(double seconds) {
    // The tone is encoded in the test's own folder, so its files never appear among those counted
    // in the temporary folder.
    server.route("POST", "/v1/audio/speech", Reply::text(200, tone_mp3(work.path(), seconds), "audio/mpeg"));
  }
  // The speak button's click.
  void click(std::optional<std::string> text) {
    f.update([&](zuda::App& app) {
      std::optional<xstd::SharedString> shared;
      if (text) shared = xstd::SharedString(*text);
      speak_message(std::move(shared), open_ai, toaster, app);
    });
  }
  // The click's task, spawned the same way, for the test to await.
  zuda::future::Task<xstd::Result<SpeechResult>> speak(std::string text) {
    return f.update([&](zuda::App& app) {
      return xruntime::spawn_runtime(app,
                                     speak_text(xstd::SharedString(text), ai::provider::provider_copy(app, open_ai)));
    });
  }
  SpeechResult finish(zuda::future::Task<xstd::Result<SpeechResult>> task) {
    // There are two layers: a task that failed is reported here and turned into a default
    // `SpeechResult`, while the callers check `has_value()` on the result itself.
    auto outcome = f.wait(xruntime::testing::await_task(std::move(task)));
    if (!outcome) ADD_FAILURE() << outcome.error().report();
    return outcome ? *outcome : SpeechResult();
  }
  std::vector<std::string> toasts(zuda::App&) const { return shown_toasts.texts(); }
  std::vector<std::string> toasts() const { return shown_toasts.texts(); }
  // Serves the main loop, where the click's failures are logged, until an
  // error line is `text`.
  bool serve_until_logged(std::string_view text) {
    // The whole message has to match, not just a part of it.
    return f.serve_until([&](zuda::App&) { return std::ranges::count(error_lines(), text) > 0; });
  }
  std::vector<std::string> error_lines() const {
    std::vector<std::string> lines;
    for (const auto& record : capture.records()) {
      if (record.level == xlog::Level::Error) lines.push_back(record.message);
    }
    return lines;
  }
};

TEST_F(Speaking, SendsTheMarkdownToTheSpeechServiceAndKeepsTheKeyOutOfTheLog) {
  const std::string markdown = "# Title\n\n- an *item*\n\n![image](file.png)";
  reply_with_tone(0.2);
  ASSERT_TRUE(finish(speak(markdown)).has_value());
  const auto requests = server.requests();
  // One message is one request, even with several paragraphs and an image in it.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/audio/speech");
  EXPECT_EQ(
      requests[0].body,
      R"json({"model":"gpt-4o-mini-tts","input":"# Title\n\n- an *item*\n\n![image](file.png)","voice":"alloy"})json");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer test-key");
  // Records of all levels are searched, not only the errors.
  for (const auto& record : capture.records()) EXPECT_THAT(record.message, ::testing::Not(HasSubstr("test-key")));
}

// Each failure is logged with its reason, once, by the click; it shows
// nothing and leaves no file behind.
TEST_F(Speaking, FailuresAreLoggedAndLeaveNoFile) {
  // The cases run in order on one fixture, so each starts from the key and the route the previous
  // one left. `requests` is what a case adds to the server's count.
  const struct {
    std::string_view label;
    std::function<void()> arrange;
    std::string logged;
    std::size_t requests;
  } cases[] = {
      {"no key", [&] { set_key(std::nullopt); }, "Provide your OpenAI API key in settings to continue", 0},
      {"refused key",
       [&] {
         // Puts back the key that the first case took away; the third case relies on it too.
         set_key("test-key");
         server.route("POST", "/v1/audio/speech",
                      Reply::json(401, R"({"error":{"message":"Incorrect API key provided: te**ey.","type":)"
                                       R"("invalid_request_error","param":null,"code":"invalid_api_key"}})"));
       },
       "Incorrect API key provided: te**ey.", 1},
      {"audio that is not MP3",
       [&] { server.route("POST", "/v1/audio/speech", Reply::text(200, "RIFF\x24\x00\x00\x00WAVEfmt ", "audio/wav")); },
       "the speech audio is WAV, not MP3", 1},
  };
  std::size_t requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    click("Say this");
    ASSERT_TRUE(serve_until_logged(c.logged));
    // A running total, because the server counts over all cases: 0, then 1, then 2.
    requests += c.requests;
    EXPECT_EQ(server.request_count(), requests);
    // Matching messages are counted over the whole log so far, so a failure reported twice would
    // give 2.
    EXPECT_EQ(std::ranges::count(error_lines(), c.logged), 1);
    EXPECT_THAT(files_in(temp.path()), IsEmpty());
  }
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(Speaking, NoTextDoesNothing) {
  click(std::nullopt);
  EXPECT_TRUE(f.serve_until([](zuda::App&) { return true; }));
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_THAT(error_lines(), IsEmpty());
}

TEST_F(Speaking, WithoutASoundServerTheWindowSaysSo) {
  // No socket exists at this path, so connecting to the sound server fails.
  xlog::testing::ScopedEnv nowhere("PULSE_SERVER", "unix:" + (work.path() / "no-server").string());
  // The service would answer properly, which leaves the audio output as the only thing that can
  // fail.
  reply_with_tone(0.2);
  click("Say this");
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return !toasts(app).empty(); }));
  EXPECT_THAT(toasts(), ::testing::ElementsAre(std::string(kNoAudioOutput)));
  const auto errors = error_lines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("could not open the audio output"));
  // With a working route in place, a count of 0 shows that the output is opened before the speech
  // is requested.
  EXPECT_EQ(server.request_count(), 0u) << "no speech is bought that cannot be played";
  EXPECT_THAT(files_in(temp.path()), IsEmpty());
}

// Two clicks play over each other, each from its own file of mode 0600 that
// is gone once its audio has played; what they play reaches the speakers.
TEST_F(Speaking, PlaysOnTheDefaultOutputOverlappingAndRemovesItsFiles) {
  // Long enough for the second stream to open while the first still plays.
  reply_with_tone(2);
  const auto recording = work.path() / "speakers.raw";
  // Optional, so that the recording can be ended in the middle of the test.
  std::optional<Program> recorder;
  // The monitor source of a sink delivers what is being played on it. Recording starts before any
  // speech, so none of it is missed.
  recorder.emplace(std::vector<std::string>{"parec", "--device=speakers.monitor", "--raw", "--format=s16le",
                                            "--channels=1", "--rate=22050"},
                   recording);
  // Listening has to begin before the clicks, because pactl does not report streams opened
  // earlier.
  SinkInputs streams;
  auto first = speak("Say this");
  auto second = speak("Say this");
  ASSERT_TRUE(streams.wait_opened(2)) << "the two playbacks did not overlap";

  // Listed while both streams are open, since each file goes away when its audio has played.
  const auto playing = files_in(temp.path());
  ASSERT_EQ(playing.size(), 2u);
  for (const auto& file : playing) {
    EXPECT_EQ(file.filename().string().size(), 36u) << file;
    EXPECT_FALSE(file.has_extension()) << file;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }

  EXPECT_TRUE(finish(std::move(first)).has_value());
  EXPECT_TRUE(finish(std::move(second)).has_value());
  // Checked only after both tasks have ended, when no file may be left.
  EXPECT_THAT(files_in(temp.path()), IsEmpty());
  EXPECT_THAT(error_lines(), IsEmpty());

  recorder.reset();  // ends parec, which has written what it recorded
  std::ifstream recorded(recording, std::ios::binary);
  const std::string samples{std::istreambuf_iterator<char>(recorded), {}};
  ASSERT_GE(samples.size(), 2u);
  // In raw signed samples silence is all zero bytes, so a single other byte proves that sound
  // arrived.
  EXPECT_NE(samples.find_first_not_of('\0'), std::string::npos) << "the speakers heard only silence";
}

// Playbacks wait on threads of their own: with more of them running than the
// runtime has workers, other runtime work still runs before any has ended.
TEST_F(Speaking, PlaybacksLeaveTheRuntimeFree) {
  // Three seconds leave room for all five streams to open and for the other work to run before the
  // first one ends.
  reply_with_tone(3);
  SinkInputs streams;
  std::vector<zuda::future::Task<xstd::Result<SpeechResult>>> playbacks;
  for (int i = 0; i < 5; ++i) playbacks.push_back(speak("Say this"));
  // Also fails if one has closed already, so all five are playing from here on.
  ASSERT_TRUE(streams.wait_opened(5));

  auto other = f.update([](zuda::App& app) { return xruntime::spawn_runtime(app, seven()); });
  const auto answer = f.wait(xruntime::testing::await_task(std::move(other)));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, 7);
  // Asked after the answer has come: with no stream closed yet, the other work cannot have waited
  // for a playback to free a worker.
  EXPECT_EQ(streams.closed_so_far(), 0) << "a playback ended before the other runtime work ran";

  // Awaited so that no playback is still running when the fixture goes.
  for (auto& playback : playbacks) EXPECT_TRUE(finish(std::move(playback)).has_value());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
