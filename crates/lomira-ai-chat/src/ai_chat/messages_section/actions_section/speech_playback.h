#pragma once

// Playing speech audio: an MP3 file decoded with libmpg123 and played on the
// sound server's default output through PulseAudio's simple API.
//
// Each playback has a thread of its own, so several play at once, each on
// its own stream, and no runtime worker waits for the audio. The thread owns
// the file: it removes it once the playback has ended or failed. The future
// completes when the last sample has been played; dropping it leaves the
// playback to run to its end.
//
// Only MP3 is played (the speech service's default format): a file of
// another format fails with an error that names what was found.

#include <filesystem>
#include <utility>

#include "lomira_ai_chat/ai_chat/messages_section/actions_section/speak_message.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

// A file path that is removed when the owner goes, whatever happened.
class RemovedFile {
 public:
  explicit RemovedFile(std::filesystem::path path) : path_(std::move(path)) {}
  RemovedFile(RemovedFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  RemovedFile& operator=(RemovedFile&&) = delete;
  RemovedFile(const RemovedFile&) = delete;
  RemovedFile& operator=(const RemovedFile&) = delete;
  ~RemovedFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whether the sound server a playback would use answers, asked on a thread
// of its own without opening a stream; fails with `no_audio_output` when it
// does not.
zuda::future::Future<SpeechResult> check_audio_output();

zuda::future::Future<SpeechResult> play_mp3_file(RemovedFile file);

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
