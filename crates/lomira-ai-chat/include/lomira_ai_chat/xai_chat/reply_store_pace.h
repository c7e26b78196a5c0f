#pragma once

// When a streaming reply's content goes to the database. Every store writes
// the message's whole row, so storing each piece writes the reply again and
// again: a long reply would write its square. The pace stores the content
// once it has grown by half of what is stored, or once a second has passed
// since the last store, whichever comes first; the first piece is stored at
// once. A second with no store comes to an end even when no piece follows:
// the reply then stores what it has at deadline(). So a kill loses at most
// about the last second of text, and while pieces come faster than a second
// apart the bytes written stay within three times the reply's size (a
// geometric series), plus one row a second.
//
// Pure: the caller brings the clock (the app's, virtual in tests) and does
// the stores. Threads: the thread that merges the pieces (the main thread).

#include <chrono>
#include <cstddef>

#include "ai/api/content.h"

namespace lomira_ai_chat::xai_chat {

class ReplyStorePace {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::seconds kLongestUnstored{1};

  // Whether the content, now `length` bytes long, is stored at `now`.
  bool due(std::size_t length, Instant now) const {
    if (length == stored_length_) return false;
    return length >= stored_length_ + stored_length_ / 2 || now - stored_at_ >= kLongestUnstored;
  }
  // When content not stored yet is stored at the latest.
  Instant deadline() const { return stored_at_ + kLongestUnstored; }
  std::size_t stored_length() const { return stored_length_; }

  void stored(std::size_t length, Instant now) {
    stored_length_ = length;
    stored_at_ = now;
  }

 private:
  // Nothing stored yet: any content has grown past half of it.
  std::size_t stored_length_ = 0;
  Instant stored_at_{};
};

// The length the pace measures: the bytes of the content's text, and one for
// every other part (a file, a link), so that a new part counts as growth.
std::size_t paced_length(const ai::api::Content& content);

}  // namespace lomira_ai_chat::xai_chat
