#pragma once

// Speaking a message: its Markdown read aloud by OpenAI's speech service on
// the default audio output. Nothing is shown while it speaks, and a playback
// cannot be stopped; clicking again speaks again, over the first.
//
//   speak_message(text, app_state.open_ai, window_state.toaster, app);   // the
//   speak button's click
//
// The flow, and the thread of each step:
//   1. main thread   the click copies the OpenAI provider (a key changed
//                    afterwards does not reach this request) and spawns 2
//                    on the runtime, and a main-thread job that awaits it.
//   2. runtime       speak_text: first the sound server is asked, on a
//                    thread of its own, whether it answers, so that no
//                    speech is bought that cannot be played; then
//                    request_audio with
//                    "gpt-4o-mini-tts" (the
//                    provider adds the voice "alloy"); the reply body written
//                    whole at <temporary folder>/<fresh UUID>, no extension,
//                    mode 0600; then played (speech_playback.h) on a thread
//                    of its own, which the task awaits without holding a
//                    worker; the file is removed once the playback has
//                    ended or failed. The task ends when the audio has ended.
//   3. main thread   a failure is logged at error level with the click's
//                    caller; when no audio output answered, the chat window
//                    also shows the toast kNoAudioOutput.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ai/provider/provider.h"
#include "ai/provider/provider_entity.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "xlog/location.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

inline constexpr std::string_view kSpeechModel = "gpt-4o-mini-tts";
inline constexpr std::string_view kNoAudioOutput = "No audio output is available";

// Why speaking failed. `no_audio_output`: no sound server or output device
// answered, which the user is told; every other failure is only logged.
struct SpeechError {
  xstd::Error error;
  bool no_audio_output = false;

  std::string report() const { return error.report(); }
};

using SpeechResult = std::expected<void, SpeechError>;

// Step 2: speaks `text` through `provider` (a copy, owned by the task).
zuda::future::Future<SpeechResult> speak_text(xstd::SharedString text, ai::provider::Provider provider);

// Step 1, the click: no text does nothing.
void speak_message(std::optional<xstd::SharedString> text, const ai::provider::ProviderEntity& open_ai,
                   zuda::Entity<xai_chat::Toaster> toaster, zuda::App& app,
                   xlog::Location caller = xlog::Location::current());

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
