// A reply streamed in many pieces is shown and stored whole, byte for byte,
// however its pieces and the stream's chunks fall and whenever its stores
// are due: each store writes what the message holds.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "http_client/testing/byte_cuts.h"
#include "reply_support.h"

namespace lomira_ai_chat::tests {
namespace {

struct PiecesCase {
  std::string name;
  std::vector<std::string> pieces;
  // The stream's bytes come in chunks of this size (0: one chunk).
  std::size_t chunk_bytes = 0;

  friend void PrintTo(const PiecesCase& c, std::ostream* out) { *out << c.name; }
};

std::string joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const auto& piece : pieces) text += piece;
  return text;
}

std::vector<PiecesCase> cases() {
  std::vector<std::string> words;
  std::vector<std::string> characters;
  std::vector<std::string> burst;
  for (int i = 0; i < 400; ++i) {
    words.push_back(fmt::format("wörd{} 日本 🙂 ", i));
    characters.push_back(i % 3 == 0 ? "é" : i % 3 == 1 ? "日" : "🙂");
  }
  for (int i = 0; i < 5'000; ++i) burst.push_back(fmt::format("piece{} ", i));
  return {
      // Chunks of 5 bytes cut the characters of nearly every piece.
      {"multibyte_words_cut_by_the_chunks", std::move(words), 5},
      {"one_character_a_piece", std::move(characters), 7},
      // All in one read: one merge, one store of the whole.
      {"a_burst_in_one_chunk", std::move(burst), 0},
  };
}

class StreamedReply : public Replies, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(StreamedReply, IsShownAndStoredWholeAndEqual) {
  const PiecesCase& c = GetParam();
  const auto threads = open({lm_studio()});
  std::string body;
  for (const auto& piece : c.pieces) body += completion_event(piece);
  body += kCompletionDone;
  auto reply = Reply::stream(200, "text/event-stream");
  reply = c.chunk_bytes == 0 ? std::move(reply).chunk(body)
                             : std::move(reply).chunks(http_client::testing::split_every(body, c.chunk_bytes));
  server.route("POST", "/v1/chat/completions", std::move(reply));
  type("Go");
  send();
  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  const auto reply_id = messages(threads[0]).at(1).id;
  ASSERT_TRUE(serve_until_completed(threads[0], reply_id));

  const std::string text = joined(c.pieces);
  const auto shown = message(threads[0], reply_id);
  ASSERT_TRUE(shown && shown->content);
  EXPECT_EQ(shown->content->text().view(), text);
  // Stored as a JSON string; none of these characters needs an escape.
  EXPECT_TRUE(f.serve_until_stored(
      reads(fmt::format("SELECT content FROM messages WHERE id = {}", reply_id), {"\"" + text + "\""})));
}

INSTANTIATE_TEST_SUITE_P(Pieces, StreamedReply, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A burst of pieces, then a pause with the stream still open: the store due
// a second after the last one writes the whole burst, though no piece
// follows to trigger it.
TEST_F(Replies, ABurstThenAPauseIsStoredWholeBeforeTheStreamEnds) {
  const auto threads = open({lm_studio()});
  std::vector<std::string> first;
  std::string burst;
  for (int i = 0; i < 3'000; ++i) {
    const std::string piece = fmt::format("é{} ", i);
    // The first piece alone, so that its store is due at once; the burst
    // after it grows the text far past half again within one read.
    (i == 0 ? first.emplace_back() : burst) += completion_event(piece);
  }
  first.push_back(std::move(burst));
  Gate held;
  server.route("POST", "/v1/chat/completions",
               Reply::stream(200, "text/event-stream").chunks(std::move(first)).hold_until(held).chunk(kCompletionDone));
  type("Go");
  send();
  std::string text;
  for (int i = 0; i < 3'000; ++i) text += fmt::format("é{} ", i);
  EXPECT_TRUE(f.serve_until_stored(reads("SELECT content FROM messages WHERE role = 'Assistant'", {"\"" + text + "\""})));
  held.open();
  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  EXPECT_TRUE(serve_until_completed(threads[0], messages(threads[0]).at(1).id));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
