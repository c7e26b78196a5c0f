/*
 * Plays an MP3 file through the sound server, and can ask beforehand whether that server answers.
 * Both public functions hand blocking work to on_own_thread, which runs it on a detached thread
 * and turns its result into a future. The work reaches the decoder and the sound client through
 * one table of function pointers, loaded once and shared between threads. A playback looks at the
 * file's first bytes, opens the decoder, opens an output stream with the decoder's rate and
 * channel count, then passes samples along until the decoder is done. Failing to reach the output
 * is flagged apart from other errors.
 */
#include "ai_chat/messages_section/actions_section/speech_playback.h"

#include <fmt/format.h>
// The plain function names, as the library exports them on 64-bit systems.
#define MPG123_NO_LARGENAME
#include <mpg123.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "xruntime/oneshot.h"
#include "xstd/lazy_library.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

// Moving from an object leaves its path empty, so after a chain of moves the last owner alone
// removes the file. The error_code overload is used because a destructor must not throw; a file
// that is already gone does no harm.
RemovedFile::~RemovedFile() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

namespace {

// Sets the message alone and leaves no_audio_output at its default. Failures that mean there is no
// output to play on go through no_audio_output() instead.
template <typename... Args>
std::unexpected<SpeechError> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(SpeechError{.error = xstd::Error::format(format, std::forward<Args>(args)...)});
}

// What the first bytes of an audio file say it is.
std::string_view audio_format_of(std::span<const unsigned char> head) {
  // The length is compared first, so a head shorter than the magic is not read past its end. The
  // cast matters because char may be signed: a byte of 0x80 or more would otherwise compare
  // unequal to the same file byte.
  const auto starts_with = [&](std::string_view magic) {
    return head.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), head.begin(),
                      [](char m, unsigned char h) { return static_cast<unsigned char>(m) == h; });
  };
  // An ID3v2 tag stands before the first audio frame, so a tagged MP3 does not begin with the sync
  // word tested below.
  if (starts_with("ID3")) return "MP3";
  if (starts_with("RIFF")) return "WAV";
  if (starts_with("OggS")) return "Ogg";
  if (starts_with("fLaC")) return "FLAC";
  // The sync word is eleven set bits: all of the first byte and the top three of the second. For
  // ff fb, fb & e0 is e0 and fb & 06 is 02, so the answer is MP3; for ff f1, f1 & 06 is 0, so it
  // is AAC.
  if (head.size() >= 2 && head[0] == 0xff && (head[1] & 0xe0) == 0xe0) {
    // A frame's sync word; layer bits 00 are AAC's ADTS frames, any other
    // layer is MPEG audio.
    return (head[1] & 0x06) == 0 ? "AAC" : "MP3";
  }
  // An empty or one-byte head also ends up here.
  return "unknown data";
}

// The MP3 decoder and the sound server's client (with the codecs and D-Bus
// under it) are opened at the first playback, not at every start.
struct Mpg123Functions {
  // decltype takes the pointer types from the library's header without using the functions, so the
  // signatures follow the header and nothing here needs the library at link time.
  decltype(&mpg123_new) create;
  decltype(&mpg123_delete) destroy;
  decltype(&mpg123_param) param;
  decltype(&mpg123_open) open;
  decltype(&mpg123_close) close;
  decltype(&mpg123_getformat) getformat;
  decltype(&mpg123_format_none) format_none;
  decltype(&mpg123_format) format;
  decltype(&mpg123_read) read;
  decltype(&mpg123_strerror) strerror;
  decltype(&mpg123_plain_strerror) plain_strerror;
};

// The blocking stream calls that play() makes. connect_to_output() needs just strerror from this
// table, by way of no_audio_output().
struct PulseFunctions {
  decltype(&pa_simple_new) create;
  decltype(&pa_simple_write) write;
  decltype(&pa_simple_drain) drain;
  decltype(&pa_simple_free) destroy;
  decltype(&pa_strerror) strerror;
};

// The client library's own connection, to ask whether a sound server
// answers without opening a stream.
struct PulseContextFunctions {
  decltype(&pa_mainloop_new) loop_new;
  decltype(&pa_mainloop_get_api) loop_api;
  decltype(&pa_mainloop_iterate) iterate;
  decltype(&pa_mainloop_free) loop_free;
  decltype(&pa_context_new) context_new;
  decltype(&pa_context_connect) connect;
  decltype(&pa_context_get_state) state;
  decltype(&pa_context_errno) error;
  decltype(&pa_context_disconnect) disconnect;
  decltype(&pa_context_unref) context_unref;
};

// The three tables are filled together or not at all: one missing function fails the whole load,
// so even connect_to_output(), which decodes nothing, needs the MP3 library to be there.
struct AudioFunctions {
  Mpg123Functions mpg123;
  PulseFunctions pulse;
  PulseContextFunctions context;
};

// The static is set up by the first call, and C++ makes other threads wait for it, so playbacks
// that start together load the libraries once. A failure is kept as well: a library installed
// later is not found until the program restarts.
const xstd::Result<AudioFunctions>& audio_functions() {
  static const xstd::Result<AudioFunctions> functions = []() -> xstd::Result<AudioFunctions> {
    // The handles are locals but the function pointers outlive them, so the table relies on the
    // libraries staying loaded after this lambda returns.
    const xstd::LazyLibrary mpg123 = XTRY(xstd::LazyLibrary::open(LOMIRA_SONAME_MPG123));
    // pa_strerror and the context's functions are the client library's,
    // which the simple API's loads.
    const xstd::LazyLibrary pulse = XTRY(xstd::LazyLibrary::open(LOMIRA_SONAME_PULSE_SIMPLE));
    return AudioFunctions{
        .mpg123 =
            {
                .create = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_new)),
                .destroy = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_delete)),
                .param = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_param)),
                .open = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_open)),
                .close = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_close)),
                .getformat = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_getformat)),
                .format_none = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_format_none)),
                .format = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_format)),
                .read = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_read)),
                .strerror = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_strerror)),
                .plain_strerror = XTRY(XSTD_LAZY_FUNCTION(mpg123, mpg123_plain_strerror)),
            },
        .pulse =
            {
                .create = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_simple_new)),
                .write = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_simple_write)),
                .drain = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_simple_drain)),
                .destroy = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_simple_free)),
                .strerror = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_strerror)),
            },
        .context =
            {
                .loop_new = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_mainloop_new)),
                .loop_api = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_mainloop_get_api)),
                .iterate = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_mainloop_iterate)),
                .loop_free = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_mainloop_free)),
                .context_new = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_context_new)),
                .connect = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_context_connect)),
                .state = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_context_get_state)),
                .error = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_context_errno)),
                .disconnect = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_context_disconnect)),
                .context_unref = XTRY(XSTD_LAZY_FUNCTION(pulse, pa_context_unref)),
            },
    };
  }();
  return functions;
}

// Closes the input before freeing the handle. The pointer refers to the table in the static of
// audio_functions(), which outlives the decoder; unique_ptr does not call this for a null handle.
struct DecoderDeleter {
  const Mpg123Functions* mpg123;
  void operator()(mpg123_handle* handle) const {
    mpg123->close(handle);
    mpg123->destroy(handle);
  }
};

// Runs before the libraries are loaded, so a file of the wrong format is reported as such even
// where they are missing. Four bytes are enough for the longest magic.
xstd::Result<void> check_mp3(const std::filesystem::path& path) {
  std::array<unsigned char, 4> head{};
  std::size_t read = 0;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    read = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
  } else {
    return xstd::fail("could not open the speech audio {}: {}", path.string(), std::strerror(errno));
  }
  // The span covers just the bytes that were read, so the zeros filling a short file's head are
  // not taken for content.
  const std::string_view format = audio_format_of(std::span(head.data(), read));
  // A file that starts with RIFF gives "the speech audio is WAV, not MP3"; an empty one is
  // "unknown data".
  if (format != "MP3") return xstd::fail("the speech audio is {}, not MP3", format);
  return {};
}

// Used where the connection or the stream cannot be opened. A stream that breaks later, in the
// middle of a playback, is reported by fail() without the flag.
std::unexpected<SpeechError> no_audio_output(const PulseFunctions& pulse, int error) {
  return std::unexpected(
      SpeechError{.error = xstd::Error::format("could not open the audio output: {}", pulse.strerror(error)),
                  .no_audio_output = true});
}

// Connects to the sound server the way a playback would and hangs up.
SpeechResult connect_to_output() {
  const auto& loaded = audio_functions();
  if (!loaded) return fail("could not load the audio libraries: {}", loaded.error().message());
  const PulseContextFunctions& pulse = loaded->context;
  // Declared before the context so that it is freed after it: the context works through this
  // loop's API.
  const std::unique_ptr<pa_mainloop, decltype(pulse.loop_free)> loop(pulse.loop_new(), pulse.loop_free);
  if (!loop) return fail("could not start the audio client");
  const std::unique_ptr<pa_context, decltype(pulse.context_unref)> context(
      pulse.context_new(pulse.loop_api(loop.get()), "Lomira AI Chat"), pulse.context_unref);
  if (!context) return fail("could not start the audio client");
  // The null server name means the default server, the same choice play() makes, so the answer
  // holds for the server a playback would use.
  if (pulse.connect(context.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
    return no_audio_output(loaded->pulse, pulse.error(context.get()));
  }
  // Connecting has only begun at this point, and it advances only while the loop is turned here.
  // The state is looked at before each turn, because the 1 makes iterate block until something
  // happens and a context that is already ready might bring no further event.
  for (;;) {
    const pa_context_state_t state = pulse.state(context.get());
    if (state == PA_CONTEXT_READY) break;
    // The in-between states of connecting count as good and lead to another turn; a failed or
    // terminated context does not, and its error code says why.
    if (!PA_CONTEXT_IS_GOOD(state) || pulse.iterate(loop.get(), 1, nullptr) < 0) {
      return no_audio_output(loaded->pulse, pulse.error(context.get()));
    }
  }
  pulse.disconnect(context.get());
  return {};
}

// Runs `work` on a thread of its own: a detached one, which runs to its end
// even when nobody waits for it any more and owns everything it touches.
template <typename Work>
zuda::future::Future<SpeechResult> on_own_thread(Work work) {
  auto [sender, receiver] = xruntime::Oneshot<SpeechResult>::open();
  try {
    // Work and sender are both moved in, so the thread refers to nothing in the coroutine, which
    // may be gone before it ends. Work has to report failure in its result: an exception that
    // leaves a std::thread ends the program.
    std::thread([work = std::move(work), sender = std::move(sender)]() mutable {
      std::move(sender).send(work());
    }).detach();
  } catch (const std::system_error& error) {
    // The system refused a new thread. The closure is destroyed along with the work in it, so a
    // playback's file is removed in this case too.
    co_return fail("could not start the audio thread: {}", error.what());
  }
  auto done = co_await std::move(receiver);
  if (!done) co_return fail("the audio thread ended without a result");
  co_return std::move(*done);
}

// Decodes the MP3 file to 16-bit samples and plays them to their end.
SpeechResult play(const std::filesystem::path& path) {
  if (auto checked = check_mp3(path); !checked)
    return std::unexpected(SpeechError{.error = std::move(checked.error())});

  const auto& loaded = audio_functions();
  if (!loaded) return fail("could not load the audio libraries: {}", loaded.error().message());
  const Mpg123Functions& mpg123 = loaded->mpg123;
  const PulseFunctions& pulse = loaded->pulse;

  int status = MPG123_OK;
  // Without a handle there is no decoder to ask for its last error, so creation reports through
  // status and plain_strerror turns that code into text.
  const std::unique_ptr<mpg123_handle, DecoderDeleter> decoder(mpg123.create(nullptr, &status),
                                                               DecoderDeleter{&mpg123});
  if (!decoder) return fail("could not start the MP3 decoder: {}", mpg123.plain_strerror(status));
  // Keeps the library from printing its own messages to stderr; errors are reported through the
  // result instead.
  mpg123.param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123.open(decoder.get(), path.c_str()) != MPG123_OK) {
    return fail("could not read the speech audio: {}", mpg123.strerror(decoder.get()));
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // Reads as far as the first frame, so it has to follow open. Limiting channels to 1 or 2 also
  // keeps the later cast to eight bits exact.
  if (mpg123.getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
      channels > 2) {
    return fail("could not decode the speech audio: {}", mpg123.strerror(decoder.get()));
  }
  // Fix the output to 16-bit samples at the stream's own rate and channels.
  mpg123.format_none(decoder.get());
  // format adds to the set of allowed outputs, which is why the set is emptied first; otherwise
  // the decoder could pick another encoding than the one the stream is opened with. The channel
  // count serves as the flag, since mono is 1 and stereo is 2.
  mpg123.format(decoder.get(), rate, channels, MPG123_ENC_SIGNED_16);

  const pa_sample_spec spec{.format = PA_SAMPLE_S16NE,
                            .rate = static_cast<std::uint32_t>(rate),
                            .channels = static_cast<std::uint8_t>(channels)};
  int error = 0;
  // Declared after the decoder, so it is freed first. The nulls select the default server, device,
  // channel map and buffering.
  const std::unique_ptr<pa_simple, decltype(pulse.destroy)> output(
      pulse.create(nullptr, "Lomira AI Chat", PA_STREAM_PLAYBACK, nullptr, "Speech", &spec, nullptr, nullptr,
                          &error),
      pulse.destroy);
  if (!output) return no_audio_output(pulse, error);

  // Room for 4096 stereo frames of 4 bytes, about 93 ms at 44100 Hz, or 8192 mono frames.
  std::array<unsigned char, 16384> samples{};
  for (;;) {
    std::size_t decoded = 0;
    status = mpg123.read(decoder.get(), samples.data(), samples.size(), &decoded);
    // Written before the status is examined, because a read can return samples together with a
    // status other than OK and those would be lost. The write blocks while the server's buffer is
    // full, which paces the loop.
    if (decoded > 0 && pulse.write(output.get(), samples.data(), decoded, &error) < 0) {
      return fail("could not play the speech audio: {}", pulse.strerror(error));
    }
    if (status == MPG123_DONE) break;
    // A new-format status only announces the output format. Just one format is allowed, so the
    // stream's spec still fits and the loop goes on.
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
      return fail("could not decode the speech audio: {}", mpg123.strerror(decoder.get()));
    }
  }
  // A write returns once the samples are queued, not once they are heard. Freeing the stream
  // without draining it would cut off the end of the speech.
  if (pulse.drain(output.get(), &error) < 0) {
    return fail("could not play the speech audio: {}", pulse.strerror(error));
  }
  return {};
}

}  // namespace

zuda::future::Future<SpeechResult> check_audio_output() { return on_own_thread(&connect_to_output); }

zuda::future::Future<SpeechResult> play_mp3_file(RemovedFile file) {
  // The closure owns the file, and it is mutable so that the file can be moved out of it.
  return on_own_thread([file = std::move(file)]() mutable {
    // The file stays in the closure while play() uses its path. The block below then moves it into
    // a local that ends at once, so the file is already removed when the future completes, whether
    // the playback succeeded or failed.
    SpeechResult played = play(file.path());
    { RemovedFile removed = std::move(file); }
    return played;
  });
}

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
