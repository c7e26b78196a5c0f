/*
 * Turns a message's text into speech and plays it. speak_message starts speak_text on the runtime,
 * then spawns report on the app to wait for the outcome. speak_text checks the audio output,
 * requests the audio, and writes and plays the clips one after another. Failures travel back as
 * values through the task to report, which logs them.
 */
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/speak_message.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "ai/api/request.h"
#include "ai_chat/messages_section/actions_section/speech_playback.h"
#include "xfile/write.h"
#include "xlog/xlog.h"
#include "xruntime/spawn_runtime.h"
#include "xvalue/uuid.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

namespace {

SpeechError failure(xstd::Error error) { return SpeechError{.error = std::move(error)}; }

// Step 3: logs a failure with the click's caller, and tells the user when
// there was no audio output.
zuda::future::Future<void> report(zuda::future::Task<xstd::Result<SpeechResult>> speaking,
                                  zuda::Entity<xai_chat::Toaster> toaster, xlog::Location caller, zuda::WeakApp app) {
  // The result has two layers: the outer one fails when the task itself did not deliver, the inner
  // one when a step of the speech failed.
  xstd::Result<SpeechResult> outcome = co_await std::move(speaking);
  if (!outcome) {
    xlog::log_error_with_caller(caller, outcome.error().report());
    co_return;
  }
  if (*outcome) co_return;
  const SpeechError& error = outcome->error();
  xlog::log_error_with_caller(caller, error.report());
  if (!error.no_audio_output) co_return;
  auto toasted = app.update_entity(toaster, [](xai_chat::Toaster& shown, zuda::Context<xai_chat::Toaster>& cx) {
    xai_chat::xtoaster(shown, xstd::SharedString(kNoAudioOutput), cx);
  });
  // The update goes through a weak app handle and can fail; the toast is then dropped and the
  // reason logged.
  if (!toasted) xlog::log_error_with_caller(caller, toasted.error().report());
}

}  // namespace

zuda::future::Future<SpeechResult> speak_text(xstd::SharedString text, ai::provider::Provider provider) {
  // The speech is billed: it is asked for only when it can be played.
  auto checking = check_audio_output();
  if (auto output = co_await std::move(checking); !output) co_return output;
  // Named before the await: GCC destroys a temporary in a co_await
  // expression twice.
  ai::api::AudioRequest request{.model_id = xstd::SharedString(kSpeechModel), .input = std::move(text)};
  auto reply = co_await provider.request_audio(std::move(request));
  if (!reply) co_return std::unexpected(failure(std::move(reply.error())));

  // The error_code overload hands back a failure as a value, where the other overload would throw
  // out of the coroutine.
  std::error_code no_folder;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(no_folder);
  if (no_folder) {
    co_return std::unexpected(
        failure(xstd::Error::format("no temporary folder for the speech audio: {}", no_folder.message())));
  }
  // Waiting for each clip to be played before writing the next keeps them in order. The first
  // failure ends the loop, so later clips are not played. A reply with no clips counts as success.
  for (ai::api::Audio& audio : reply->audios) {
    // Owned from here on, so the file goes whatever fails next.
    RemovedFile file(folder / xvalue::Uuid::new_v4().to_string());
    auto written = co_await xfile::write_async_body_file(std::move(audio.audio_source_mut()), file.path());
    if (!written) co_return std::unexpected(failure(std::move(written.error()).context("writing the speech audio")));
    // The player takes over the file here, so its path has to be used before this move.
    auto played = co_await play_mp3_file(std::move(file));
    if (!played) co_return played;
  }
  co_return SpeechResult();
}

void speak_message(std::optional<xstd::SharedString> text, const ai::provider::ProviderEntity& open_ai,
                   zuda::Entity<xai_chat::Toaster> toaster, zuda::App& app, xlog::Location caller) {
  if (!text) return;
  // The coroutine is given its own text and a copy of the provider, as it goes on after this call
  // has returned.
  auto speaking =
      xruntime::spawn_runtime(app, speak_text(std::move(*text), ai::provider::provider_copy(app, open_ai)), caller);
  // Nothing keeps this task, so it is detached to let the report run on after this function
  // returns.
  app.spawn(
         [speaking = std::move(speaking), toaster = std::move(toaster), caller](zuda::WeakApp weak) mutable {
           return report(std::move(speaking), std::move(toaster), caller, std::move(weak));
         },
         caller)
      .detach();
}

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
