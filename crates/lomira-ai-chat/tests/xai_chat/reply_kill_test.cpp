// A reply killed mid-stream: a child process runs the engine on a real file
// and is killed (SIGKILL) while its reply streams; the file must hold a
// whole content that was current at some moment - a prefix of the streamed
// text - and pass SQLite's integrity check.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "lomira_ai_chat/paths.h"
#include "reply_support.h"

namespace lomira_ai_chat::tests {
namespace {

constexpr int kStreamedBeforeTheKill = 5'000;
constexpr int kItems = 10'000;

// The text of a streamed item: plain words, or words of characters of two
// to four bytes.
using ItemText = std::string (*)(int item);
std::string word_text(int item) { return fmt::format("word{} ", item); }
std::string multibyte_text(int item) { return fmt::format("wörd{} 日本🙂 ", item); }

// The child's engine: a window with one LM Studio thread on its own data
// folder.
class KilledEngine : public Replies {
  void TestBody() override {}
};

// When the child reports, and so when it is killed.
enum class KillWhen {
  // As soon as the last item streamed is shown.
  Shown,
  // Once the stream has paused long enough for the text shown to be stored.
  Stored,
};

// Runs in the child: sends one message, whose reply streams its first
// kStreamedBeforeTheKill items and then waits for more that never come.
// Once the last of them is shown (and stored, for KillWhen::Stored), writes
// to `report` the data folder, the database file and the reply's id, one a
// line, then serves until killed.
[[noreturn]] void run_engine(int report, KillWhen when, ItemText item_text) {
  KilledEngine t;
  const auto threads = t.open({t.lm_studio()});
  std::vector<std::string> first;
  std::string rest;
  for (int item = 0; item < kItems; ++item) {
    (item < kStreamedBeforeTheKill ? first.emplace_back() : rest) += completion_event(item_text(item));
  }
  Gate never;
  t.server.route("POST", "/v1/chat/completions",
                 Reply::stream(200, "text/event-stream").chunks(std::move(first)).hold_until(never).chunk(rest + kCompletionDone));
  t.type("Count");
  t.send();
  const std::string last = item_text(kStreamedBeforeTheKill - 1);
  std::int64_t reply = 0;
  const bool shown = t.f.serve_until(
      [&](zuda::App& app) {
        const auto messages = t.messages(app, threads[0]);
        if (messages.size() != 2 || !messages[1].content) return false;
        reply = messages[1].id;
        return messages[1].content->text().view().ends_with(last);
      },
      std::chrono::seconds(90));
  const auto path = MAIN_DB_PATH();
  if (!shown || !path) ::_exit(1);
  if (when == KillWhen::Stored) {
    std::string streamed;
    for (int item = 0; item < kStreamedBeforeTheKill; ++item) streamed += item_text(item);
    const bool stored = t.f.serve_until_stored(
        reads(fmt::format("SELECT content FROM messages WHERE id = {}", reply), {"\"" + streamed + "\""}));
    if (!stored) ::_exit(1);
  }
  const std::string lines = fmt::format("{}\n{}\n{}\n", t.f.home.temp.path().string(), path->string(), reply);
  if (::write(report, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) ::_exit(1);
  [[maybe_unused]] const bool never_true = t.f.serve_until([](zuda::App&) { return false; }, std::chrono::hours(1));
  ::_exit(0);
}

std::vector<std::string> read_lines(int fd, std::size_t count) {
  std::string text;
  char buffer[512];
  while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < count) {
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    if (read <= 0) break;
    text.append(buffer, static_cast<std::size_t>(read));
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The reply's stored text after a child ran it and was killed `when`, and
// the file's integrity check.
struct KilledRun {
  std::string integrity;
  std::string text;
};

KilledRun kill_reply(KillWhen when, ItemText item_text = word_text) {
  int report[2];
  if (::pipe(report) != 0) {
    ADD_FAILURE() << "no pipe to the child";
    return {};
  }
  // Forked before this process starts a thread: the child builds its own.
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "no child";
    return {};
  }
  if (child == 0) {
    // Never outlives the test, whatever ends it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(report[0]);
    run_engine(report[1], when, item_text);
  }
  ::close(report[1]);
  const auto lines = read_lines(report[0], 3);
  ::close(report[0]);
  // Killed at once: whatever write was in flight or queued is lost.
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (lines.size() != 3) {
    ADD_FAILURE() << "the child's reply did not reach item " << kStreamedBeforeTheKill;
    return {};
  }
  const std::filesystem::path folder = lines[0];
  const std::filesystem::path file = lines[1];

  Fixture f;
  const auto [integrity, content] = f.run(call_owned([&]() -> Future<std::pair<std::string, std::string>> {
    xdb::ConnectOptions options;
    options.path = file;
    auto opening = xdb::Connection::open(std::move(options));
    auto connection = ok(co_await std::move(opening));
    auto checked = co_await column(connection, "PRAGMA integrity_check");
    auto stored = co_await column(connection, fmt::format("SELECT coalesce(content, 'NULL') FROM messages WHERE id = {}",
                                                          lines[2]));
    auto closing = std::move(connection).close();
    co_await std::move(closing);
    co_return std::pair(fmt::format("{}", fmt::join(checked, "; ")), stored.empty() ? "no row" : stored.front());
  }));
  std::filesystem::remove_all(folder);
  // A text content is stored as a JSON string; these words need no escape
  // (characters beyond ASCII are stored as they are).
  EXPECT_THAT(content, ::testing::StartsWith("\""));
  EXPECT_THAT(content, ::testing::EndsWith("\""));
  if (content.size() < 2) return {integrity, ""};
  return {integrity, content.substr(1, content.size() - 2)};
}

std::string streamed_before_the_kill(ItemText item_text = word_text) {
  std::string streamed;
  for (int item = 0; item < kStreamedBeforeTheKill; ++item) streamed += item_text(item);
  return streamed;
}

TEST(KilledReply, LeavesAPrefixOfTheStreamedTextInAnIntactFile) {
  const KilledRun killed = kill_reply(KillWhen::Shown);
  EXPECT_EQ(killed.integrity, "ok");
  const std::string streamed = streamed_before_the_kill();
  EXPECT_FALSE(killed.text.empty());
  EXPECT_TRUE(streamed.starts_with(killed.text)) << killed.text.size() << " bytes stored of " << streamed.size();
}

// Pieces not stored when they came are stored once the stream has paused a
// second, though no piece follows: a kill then loses none of them.
TEST(KilledReply, AfterAPauseKeepsAllTheTextShown) {
  const KilledRun killed = kill_reply(KillWhen::Stored);
  EXPECT_EQ(killed.integrity, "ok");
  EXPECT_EQ(killed.text, streamed_before_the_kill());
}

// Killed while words of multibyte characters stream: the row holds whole
// characters, a prefix of what streamed.
TEST(KilledReply, OfMultibyteWordsLeavesAPrefixOfThem) {
  const KilledRun killed = kill_reply(KillWhen::Shown, multibyte_text);
  EXPECT_EQ(killed.integrity, "ok");
  const std::string streamed = streamed_before_the_kill(multibyte_text);
  EXPECT_FALSE(killed.text.empty());
  EXPECT_TRUE(streamed.starts_with(killed.text)) << killed.text.size() << " bytes stored of " << streamed.size();
}

}  // namespace
}  // namespace lomira_ai_chat::tests
