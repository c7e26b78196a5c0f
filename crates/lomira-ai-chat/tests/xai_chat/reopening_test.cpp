// Reopening the program on the files earlier runs left, the ways users
// break them: a thread longer than what opening reads, a reply killed
// mid-stream, a page overwritten with garbage, a truncated file, a file that
// is no database, a folder or a file the program may not write.
//
// MAIN_DB opens once per process, so each row runs in a process of its own:
// this executable again, running the hidden case Reopening.DISABLED_Row with
// the row's index. The row lays out the data folder (what the earlier runs
// left), opens the program on it, does what the user would, and writes what
// the user saw to a pipe, a line each; the table compares.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/migrate.h"
#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/compute_conversation_previews.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/reply_marks.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
#include "reply_support.h"
#include "xdb/init.h"

extern char** environ;

// Its own namespace: the helpers' names may be taken in the files built
// with this one.
namespace lomira_ai_chat::tests::reopening {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr const char* kRowVariable = "LOMIRA_REOPENING_ROW";
constexpr const char* kReportVariable = "LOMIRA_REOPENING_REPORT";

// ---- Processes ------------------------------------------------------------------

// This executable on the hidden case `test`, writing its lines to a pipe.
struct Child {
  pid_t pid = 0;
  int lines = -1;  // the pipe's read end
};

Child start_child(const std::string& test, std::vector<std::string> environment) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  ::fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
  environment.push_back(fmt::format("{}={}", kReportVariable, pipe_ends[1]));
  std::vector<char*> variables;
  // A row that starts a child of its own hands on neither its row nor its pipe.
  const auto own = [](std::string_view variable) {
    return variable.starts_with(std::string(kRowVariable) + "=") ||
           variable.starts_with(std::string(kReportVariable) + "=");
  };
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!own(*variable)) variables.push_back(*variable);
  }
  for (std::string& variable : environment) variables.push_back(variable.data());
  variables.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=Reopening." + test;
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> arguments{program.data(), filter.data(), disabled.data(), nullptr};
  // The child's own test report goes with this one's errors, where a
  // failure inside the child can be read.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    return {};
  }
  return Child{pid, pipe_ends[0]};
}

// Up to `at_most` lines of `fd`, fewer when it closes first.
std::vector<std::string> read_lines(int fd, std::size_t at_most) {
  std::vector<std::string> lines;
  std::string pending;
  char buffer[4096];
  while (lines.size() < at_most) {
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    if (read <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(read));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      lines.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  return lines;
}

// Every line the child writes until it ends.
std::vector<std::string> run_child(const std::string& test, std::vector<std::string> environment) {
  const Child child = start_child(test, std::move(environment));
  if (child.pid == 0) return {"the child did not start"};
  auto lines = read_lines(child.lines, SIZE_MAX);
  ::close(child.lines);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back(fmt::format("the child ended with {}", status));
  return lines;
}

// In a child: hands `lines` to the parent.
void report(const std::vector<std::string>& lines) {
  const char* fd = std::getenv(kReportVariable);
  ASSERT_NE(fd, nullptr);
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  ASSERT_EQ(::write(std::atoi(fd), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The superuser may write where the permissions say no; a user may not. So
// that a row sees what a user sees, its process gives up that privilege - before
// it starts a thread, since each thread keeps its own.
void write_only_as_permitted() {
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    const auto bit = ~(1u << (capability % 32));
    data[capability / 32].effective &= bit;
    data[capability / 32].permitted &= bit;
    data[capability / 32].inheritable &= bit;
  }
  ::syscall(SYS_capset, &header, data);
}

// ---- The files earlier runs left ----------------------------------------------------

std::string bytes_of(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A database as a run of the program leaves it, holding one conversation
// whose one LM Studio thread holds `messages` messages "m0", "m1", ...,
// checkpointed and closed; where the messages table's root page starts in
// the file.
Future<std::int64_t> store_thread(int messages) {
  auto pool = ok(co_await xdb::init(ok(MAIN_DB_PATH())));
  ok(co_await chat_db::migrate(ok(co_await pool.acquire())));
  std::int64_t root_offset = 0;
  {
    auto connection = ok(co_await pool.acquire());
    ok(co_await connection.execute(xdb::Statement(R"(INSERT INTO "conversations" ("name") VALUES ('long'))")));
    ok(co_await connection.execute(xdb::Statement(
        R"(INSERT INTO "threads" ("conversation_id", "provider_id", "model_id") VALUES (1, 'lm-studio', 'local-model'))")));
    ok(co_await connection.execute(
        xdb::Statement(R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) )"
                       R"(INSERT INTO "messages" ("thread_id", "role", "content") )"
                       R"(SELECT 1, CASE i % 2 WHEN 0 THEN 'User' ELSE 'Assistant' END, printf('"m%d"', i) FROM n)")
            .bind(std::int64_t{messages})));
    const std::int64_t root = co_await count(&connection, "SELECT rootpage FROM sqlite_master WHERE name = 'messages'");
    root_offset = (root - 1) * co_await count(&connection, "PRAGMA page_size");
    // Everything into the file itself, so that a row damaging it damages what
    // the program reads: closing the pool's connections from their threads
    // at once may leave the log behind, as a crash would.
    EXPECT_EQ(co_await count(&connection, "PRAGMA wal_checkpoint(TRUNCATE)"), 0) << "the log should be emptied";
  }
  co_await pool.close();
  // Connections closed on several threads at once can each take another for
  // the last one and leave the emptied log and its index behind. Removed, as
  // the last connection removes them: with them in place, a folder the
  // program may not write in would still let it open the database.
  const auto path = ok(MAIN_DB_PATH());
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(path.string() + suffix);
  co_return root_offset;
}

// ---- What the user does and sees --------------------------------------------------------

// Texts as the user reads them, the data folder's paths written as <db>.
std::string shown(std::string text) {
  const auto path = ok(MAIN_DB_PATH());
  for (const auto& [long_form, short_form] :
       {std::pair(path.string(), std::string("<db>")), std::pair(path.parent_path().string(), std::string("<db folder>"))}) {
    for (auto at = text.find(long_form); at != std::string::npos; at = text.find(long_form)) {
      text.replace(at, long_form.size(), short_form);
    }
  }
  return text;
}

struct Reopened : Replies {
  using Replies::Replies;
  void TestBody() override {}

  // The window opens (its sidebar read), then the user clicks conversation 1.
  void open_first_conversation() {
    ok(finish(f, f.update([&](zuda::App& app) { return xai_chat::read_conversation_preview_vec_entity(state, app); })));
    ok(finish(f, f.update(
                     [&](zuda::App& app) { return xai_chat::read_conversation_thread_vec_entity(1, state, app); })));
  }

  // "shown <n>: <first> .. <last>" for thread 1, each message as its text
  // and, when not Ready, its status.
  std::string thread_shown() {
    const auto shown_messages = messages(1);
    const auto text = [](const Message& message) {
      std::string line = message.content ? std::string(message.content->text().view()) : "<none>";
      if (message.async_status != AsyncStatus::Ready) line += fmt::format(" ({})", message.async_status);
      return line;
    };
    if (shown_messages.empty()) return "shown 0";
    return fmt::format("shown {}: {} .. {}", shown_messages.size(), text(shown_messages.front()),
                       text(shown_messages.back()));
  }

  // The user starts a new conversation with an LM Studio thread; what the
  // toasts said once one more has come.
  void start_conversation() {
    const auto model = lm_studio();
    offer({model});
    const std::size_t before = toasts().size();
    f.update([&](zuda::App& app) {
      state.read(app).transient_thread_entity.update(
          app, [&](xmodels::TransientThread& chosen, zuda::Context<xmodels::TransientThread>&) {
            chosen = xmodels::TransientThread{.provider_id = model.provider.id(), .model_id = model.model.id()};
          });
    });
    type("Hello");
    f.update([&](zuda::App& app) { xai_chat::start_conversation(state, app_state, app); });
    EXPECT_TRUE(f.serve_until([&](zuda::App& app) { return toasts(app).size() > before; }));
  }

  std::vector<std::string> toasts_shown() {
    std::vector<std::string> texts;
    for (auto& toast : toasts()) texts.push_back("toast: " + shown(toast));
    return texts;
  }

  // After the program has closed the database: whether the file is as the
  // earlier run left it.
  std::string file_after_closing(const std::string& left) {
    f.wait(chat_db::close_main_db());
    return bytes_of(ok(MAIN_DB_PATH())) == left ? "file unchanged" : "file changed";
  }
};

// ---- The rows -----------------------------------------------------------------

constexpr int kStreamedBeforeTheKill = 2'000;
std::string item_text(int item) { return fmt::format("w{} ", item); }

// A thread of 1,005 messages: opening shows the newest 1,000 in order, the
// next request carries the newest, and what is sent then shows on reopening.
std::vector<std::string> long_thread() {
  std::vector<std::string> seen;
  Reopened t([](ChatApp& f) { run(f, store_thread(1005)); });
  t.open_first_conversation();
  seen.push_back(t.thread_shown());
  t.offer({t.lm_studio()});
  t.server.route("POST", "/v1/chat/completions", Reply::event_stream({completion_event("answer"), kCompletionDone}));
  t.type("next");
  t.send();
  EXPECT_TRUE(t.serve_until_completed(1, 1007));
  const auto requests = t.server.requests();
  seen.push_back(requests.size() == 1 && requests[0].body.find(R"("m1004")") != std::string::npos &&
                         requests[0].body.find(R"("next")") != std::string::npos
                     ? "the request carries m1004 and next"
                     : "the request leaves out the newest messages");
  t.open_first_conversation();
  seen.push_back(t.thread_shown());
  return seen;
}

// A reply killed mid-stream in another process: it reopens interrupted,
// with the text that was stored, and a regeneration answers it whole.
std::vector<std::string> killed_reply() {
  std::vector<std::string> seen;
  Reopened t([&](ChatApp& f) {
    const Child child = start_child("DISABLED_ReplyToKill", {});
    const auto lines = read_lines(child.lines, 1);
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
    ::close(child.lines);
    if (lines.size() != 1) {
      seen.push_back("the reply to kill did not stream");
      return;
    }
    // The killed run's data folder becomes this run's, as it was left.
    const fs::path left = lines[0];
    fs::copy(left / "Lomira-AI-Chat", f.home.app_dir(), fs::copy_options::recursive);
    fs::remove_all(left);
  });
  if (!seen.empty()) return seen;
  t.open_first_conversation();
  const auto messages = t.messages(1);
  if (messages.size() != 2 || !messages[1].content) return {"the reply is not shown"};
  std::string streamed;
  for (int item = 0; item < kStreamedBeforeTheKill; ++item) streamed += item_text(item);
  const std::string_view text = messages[1].content->text().view();
  seen.push_back(fmt::format("reply {}, {}", messages[1].async_status,
                             !text.empty() && streamed.starts_with(text) ? "a prefix of the stream" : "other text"));
  for (auto& toast : t.toasts_shown()) seen.push_back(toast);

  t.offer({t.lm_studio()});
  t.server.route("POST", "/v1/chat/completions", Reply::event_stream({completion_event("whole"), kCompletionDone}));
  t.f.update([&](zuda::App& app) {
    xai_chat::regenerate_message_button_click(1, messages[1].id, t.state, t.app_state, app);
  });
  EXPECT_TRUE(t.serve_until_completed(1, messages[1].id));
  seen.push_back(t.thread_shown());
  EXPECT_TRUE(t.f.serve_until_stored(reads("SELECT count(*) FROM reply_marks", {"0"})))
      << "a regenerated reply is no longer interrupted";
  // The first exchange was cut short: its title comes after the answer that completed.
  seen.push_back(t.f.serve_until_stored(reads("SELECT coalesce(name, 'NULL') FROM conversations", {"whole"}))
                     ? "named after the regeneration"
                     : "still unnamed");
  return seen;
}

// A database that cannot be used: what the user sees on starting a
// conversation, and the file afterwards. `break_file` damages the stored
// file before the program opens it; `as_a_user` drops the superuser's
// privilege; `restore` gives back what the row took away, for the clean-up.
std::vector<std::string> unusable(const std::function<void(const fs::path&, std::int64_t)>& break_file,
                                  const std::function<void(const fs::path&)>& restore = nullptr) {
  std::string left;
  Reopened t([&](ChatApp& f) {
    const auto path = ok(MAIN_DB_PATH());
    const std::int64_t root = run(f, store_thread(2000));
    break_file(path, root);
    left = bytes_of(path);
  });
  t.start_conversation();
  // A second try, once the damage is known.
  t.start_conversation();
  auto seen = t.toasts_shown();
  seen.push_back(t.file_after_closing(left));
  if (restore) restore(ok(MAIN_DB_PATH()));
  return seen;
}

// A message up to the end of its first sentence, which ends with the path.
std::string first_sentence(const std::string& text) {
  const auto end = text.find("\". ");
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The input's text as the user sees it.
std::string input_text(Reopened& t) {
  return t.f.update([&](zuda::App& app) {
    const auto& typed = t.state.read(app).transient_conversation_entity.read(app).message_content;
    return typed ? std::string(typed->view()) : std::string();
  });
}

// The row's temporary files - its home and data folder among them - on a
// small disk of their own, which this process alone sees: a tmpfs mounted in
// a mount namespace of its own. Before any thread starts: a thread keeps the
// namespace it was started in.
::testing::AssertionResult temporary_files_on_small_disk() {
  const auto threads = std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
  if (threads != 1) return ::testing::AssertionFailure() << threads << " threads run already";
  if (::unshare(CLONE_NEWNS) != 0) return ::testing::AssertionFailure() << "unshare: " << std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return ::testing::AssertionFailure() << "private mounts: " << std::strerror(errno);
  }
  // Over the temporary folder itself: nothing is left behind outside.
  const fs::path disk = fs::temp_directory_path();
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m,mode=1777") != 0) {
    return ::testing::AssertionFailure() << "mount: " << std::strerror(errno);
  }
  return ::testing::AssertionSuccess();
}

// Writes into `folder` until its disk is full.
void fill_disk(const fs::path& folder) {
  const int file = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(64 * 1024, 'f');
  while (::write(file, block.data(), block.size()) > 0) {
  }
  // The last bytes that fit, to the last block.
  while (::write(file, block.data(), 1) > 0) {
  }
  ::close(file);
}

// The disk fills while the conversation is open: the send fails saying so,
// and what was typed is back in the input; the thread shows nothing new.
std::vector<std::string> full_disk() {
  std::vector<std::string> seen;
  Reopened t([&](ChatApp& f) { run(f, store_thread(2)); });
  t.open_first_conversation();
  t.offer({t.lm_studio()});
  fill_disk(ok(MAIN_DB_PATH()).parent_path());
  const std::size_t before = t.toasts().size();
  t.type("Words that must not be lost");
  t.send();
  EXPECT_TRUE(t.f.serve_until([&](zuda::App& app) { return t.toasts(app).size() > before; }));
  for (auto& toast : t.toasts_shown()) seen.push_back(toast);
  seen.push_back("input: " + input_text(t));
  seen.push_back(t.thread_shown());
  return seen;
}

// A database of `conversations` conversations named "conversation 0001",
// ..., long enough names to span many pages; where a page in the middle of
// the conversations table starts.
Future<std::int64_t> store_conversations(int conversations) {
  auto pool = ok(co_await xdb::init(ok(MAIN_DB_PATH())));
  ok(co_await chat_db::migrate(ok(co_await pool.acquire())));
  std::int64_t middle_page = 0;
  {
    auto connection = ok(co_await pool.acquire());
    ok(co_await connection.execute(
        xdb::Statement(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) )"
                       R"(INSERT INTO "conversations" ("name", "updated_at") )"
                       R"(SELECT printf('conversation %04d %s', i, substr(hex(randomblob(40)), 1, 60)), )"
                       R"(datetime('2025-01-01', printf('+%d minutes', i)) FROM n)")
            .bind(std::int64_t{conversations})));
    // The conversations' pages, in the order of their rows: the one in the middle.
    const auto pages = ok(co_await connection.fetch_all(xdb::Statement(
        "SELECT pageno FROM dbstat WHERE name = 'conversations' AND pagetype = 'leaf' ORDER BY pageno")));
    const std::int64_t page = ok(xdb::decode<std::int64_t>(pages.at(pages.size() / 2).value(0)));
    middle_page = (page - 1) * co_await count(&connection, "PRAGMA page_size");
    EXPECT_EQ(co_await count(&connection, "PRAGMA wal_checkpoint(TRUNCATE)"), 0) << "the log should be emptied";
  }
  co_await pool.close();
  const auto path = ok(MAIN_DB_PATH());
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(path.string() + suffix);
  co_return middle_page;
}

// A page in the middle of the conversations overwritten: the start says so
// at once, the conversations that can be read are listed, and nothing is
// written, not even by a send.
std::vector<std::string> damaged_middle_pages() {
  std::string left;
  Reopened t([&](ChatApp& f) {
    const auto path = ok(MAIN_DB_PATH());
    const std::int64_t offset = run(f, store_conversations(300));
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    const std::string garbage(4096, '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    file.close();
    left = bytes_of(path);
  });
  std::vector<std::string> seen;
  const auto trouble = t.f.wait(chat_db::MAIN_DB.trouble_once_checked());
  seen.push_back("at start: " + (trouble ? first_sentence(shown(*trouble)) : std::string("nothing")));
  ok(finish(t.f, t.f.update([&](zuda::App& app) { return xai_chat::read_conversation_preview_vec_entity(t.state, app); })));
  const auto names = t.f.update([&](zuda::App& app) {
    std::vector<std::string> listed;
    for (const auto& preview : t.state.read(app).conversation_preview_vec_entity.entities(app)) {
      listed.push_back(std::string(preview.read(app).name.value_or(xstd::SharedString()).view()).substr(0, 17));
    }
    return listed;
  });
  seen.push_back(fmt::format("listed {} of 300, {} first, {} last, {}", names.size(), names.empty() ? "" : names.front(),
                             names.empty() ? "" : names.back(),
                             names.size() > 250 && names.size() < 300 ? "only a damaged page's rows missing" : "rows lost"));
  t.start_conversation();
  for (auto& toast : t.toasts_shown()) seen.push_back(first_sentence(toast));
  seen.push_back(t.file_after_closing(left));
  return seen;
}

// Long use: 1,200 conversations, prompts and bookmarks are all listed, and
// the oldest conversation is found by name.
std::vector<std::string> long_use() {
  Reopened t([&](ChatApp& f) {
    run(f, store_thread(2400));
    run(f, call_owned([]() -> Future<void> {
      // Named: g++ 12 destroys a braced temporary argument of a coroutine twice.
      const xdb::ConnectOptions options{.path = ok(MAIN_DB_PATH())};
      auto connection = ok(co_await xdb::Connection::open(options));
      ok(co_await connection.execute(xdb::Statement(
          R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) )"
          R"(INSERT INTO "conversations" ("name", "updated_at") )"
          R"(SELECT printf('conversation %04d', i), datetime('2025-01-01', printf('+%d minutes', i)) FROM n)")));
      ok(co_await connection.execute(xdb::Statement(
          R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) )"
          R"(INSERT INTO "prompts" ("name", "content") SELECT printf('my prompt %04d', i), 'text' FROM n)")));
      ok(co_await connection.execute(
          xdb::Statement(R"(UPDATE "messages" SET "is_pinned" = TRUE WHERE "id" <= 1200)")));
      co_await std::move(connection).close();
    }));
  });
  std::vector<std::string> seen;
  ok(finish(t.f, t.f.update([&](zuda::App& app) { return xai_chat::read_conversation_preview_vec_entity(t.state, app); })));
  ok(finish(t.f, t.f.update([&](zuda::App& app) { return xai_chat::read_bookmarked_message_vec_entity(t.state, app); })));
  ok(finish(t.f, t.f.update([&](zuda::App& app) { return xai_chat::read_prompt_vec_entity(t.app_state, app); })));
  t.f.update([&](zuda::App& app) {
    const auto previews = t.state.read(app).conversation_preview_vec_entity.entities(app);
    std::vector<xmodels::ConversationPreview> stored;
    for (const auto& preview : previews) stored.push_back(preview.read(app));
    seen.push_back(fmt::format("{} conversations, the last {}", stored.size(),
                               std::string(stored.back().name.value_or(xstd::SharedString()).view())));
    const auto found = ai_chat::ai_chat_sidebar::conversation_previews_from_search_text(stored, "conversation 0001");
    seen.push_back(fmt::format("searching finds {}", found.empty() ? std::string("nothing")
                                                                   : std::string(found.front().name->view())));
    seen.push_back(fmt::format("{} bookmarks", t.state.read(app).bookmarked_message_vec_entity.entities(app).size()));
    std::size_t prompts = 0;
    for (const auto& prompt : t.app_state.read(app).prompt_vec_entity.entities(app)) {
      prompts += prompt.read(app).name.view().starts_with("my prompt ");
    }
    seen.push_back(fmt::format("{} prompts of mine", prompts));
  });
  return seen;
}

// A database the program may read but not write: its history is shown, and
// a send is refused with the reason.
std::vector<std::string> read_only(const std::function<void(const fs::path&)>& protect,
                                   const std::function<void(const fs::path&)>& restore) {
  std::string left;
  Reopened t([&](ChatApp& f) {
    const auto path = ok(MAIN_DB_PATH());
    run(f, store_thread(4));
    protect(path);
    left = bytes_of(path);
  });
  std::vector<std::string> seen;
  t.open_first_conversation();
  seen.push_back(t.thread_shown());
  t.start_conversation();
  for (auto& toast : t.toasts_shown()) seen.push_back(toast);
  seen.push_back(t.file_after_closing(left));
  restore(ok(MAIN_DB_PATH()));
  return seen;
}

struct Row {
  std::string_view label;
  std::function<std::vector<std::string>()> run;
  bool as_a_user = false;
  ::testing::Matcher<std::vector<std::string>> seen;
  bool on_small_disk = false;
};

const std::string kDamaged =
    "toast: The database is damaged, so nothing more is written to it: \"<db>\". What can still be read is shown. To "
    "store again, quit, then put back a copy of the file from a backup, or move the file away to start with an empty "
    "history";

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"a thread of 1,005 messages", long_thread, false,
       ElementsAre("shown 1000: m5 .. m1004", "the request carries m1004 and next", "shown 1000: m7 .. answer")},
      {"a reply killed mid-stream", killed_reply, false,
       ElementsAre("reply Completed, a prefix of the stream",
                   "toast: A reply was interrupted when the program stopped; regenerate it to get the whole answer",
                   "shown 2: Count .. whole (Completed)", "named after the regeneration")},
      {"a page overwritten with garbage",
       [] {
         return unusable([](const fs::path& path, std::int64_t root) {
           std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
           file.seekp(root);
           const std::string garbage(4096, '\xA5');
           file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         });
       },
       false, ElementsAre(kDamaged, kDamaged, "file unchanged")},
      {"a truncated file",
       [] { return unusable([](const fs::path& path, std::int64_t) { fs::resize_file(path, 8192); }); }, false,
       ElementsAre("toast: The file is damaged: the database \"<db>\" cannot be opened",
                   "toast: The file is damaged: the database \"<db>\" cannot be opened", "file unchanged")},
      {"a file that is no database",
       [] {
         return unusable([](const fs::path& path, std::int64_t) {
           std::ofstream(path, std::ios::trunc) << std::string(8192, 'x');
         });
       },
       false,
       ElementsAre("toast: The file is not a database: the database \"<db>\" cannot be opened",
                   "toast: The file is not a database: the database \"<db>\" cannot be opened", "file unchanged")},
      {"a folder the program may not write",
       [] {
         return read_only([](const fs::path& path) { fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec); },
                          [](const fs::path& path) { fs::permissions(path.parent_path(), fs::perms::owner_all); });
       },
       true,
       ElementsAre("shown 4: m0 .. m3",
                   "toast: Nothing can be stored: no permission to write in the folder \"<db folder>\" (the database "
                   "\"<db>\" is open for reading only)",
                   "file unchanged")},
      {"a file the program may not write",
       [] {
         return read_only([](const fs::path& path) { fs::permissions(path, fs::perms::owner_read); },
                          [](const fs::path& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); });
       },
       true,
       ElementsAre("shown 4: m0 .. m3",
                   "toast: Nothing can be stored: no permission to write the database file (the database \"<db>\" is "
                   "open for reading only)",
                   "file unchanged")},
      {"a file the program may not read",
       [] {
         return unusable([](const fs::path& path, std::int64_t) { fs::permissions(path, fs::perms::none); },
                         [](const fs::path& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); });
       },
       true,
       ElementsAre("toast: No permission to read the file: the database \"<db>\" cannot be opened",
                   "toast: No permission to read the file: the database \"<db>\" cannot be opened",
                   "file unchanged")},
      {"a disk that fills during a send", full_disk, false,
       ElementsAre("toast: The disk is full: nothing more can be stored in \"<db>\"", "input: Words that must not be lost",
                   "shown 2: m0 .. m1"),
       true},
      {"a page in the middle of the conversations overwritten", damaged_middle_pages, false,
       ElementsAre("at start: The database is damaged, so nothing more is written to it: \"<db>\"",
                   StartsWith("listed "), "toast: The database is damaged, so nothing more is written to it: \"<db>\"",
                   "file unchanged")},
      {"1,200 conversations, prompts and bookmarks", long_use, false,
       ElementsAre("1200 conversations, the last conversation 0001", "searching finds conversation 0001",
                   "1200 bookmarks", "1200 prompts of mine")},
  };
  return table;
}

TEST(Reopening, ShowsWhatTheEarlierRunsLeftAndExplainsWhatCannotBeUsed) {
  for (std::size_t row = 0; row < rows().size(); ++row) {
    SCOPED_TRACE(rows()[row].label);
    EXPECT_THAT(run_child("DISABLED_Row", {fmt::format("{}={}", kRowVariable, row)}), rows()[row].seen);
  }
}

// One row, in a process of its own.
TEST(Reopening, DISABLED_Row) {
  const char* row = std::getenv(kRowVariable);
  if (row == nullptr) GTEST_SKIP() << "runs only as a child of the table";
  const Row& chosen = rows().at(static_cast<std::size_t>(std::atoi(row)));
  if (chosen.as_a_user) write_only_as_permitted();
  if (chosen.on_small_disk) {
    ASSERT_TRUE(temporary_files_on_small_disk());
  }
  report(chosen.run());
}

// The run a row kills: a reply streams its first kStreamedBeforeTheKill
// items, then waits for more. Once they are shown, this process writes its
// data folder's parent and serves until it is killed.
TEST(Reopening, DISABLED_ReplyToKill) {
  if (std::getenv(kReportVariable) == nullptr) GTEST_SKIP() << "runs only as a child of the table";
  Reopened t;
  const auto threads = t.open({t.lm_studio()});
  std::vector<std::string> first;
  for (int item = 0; item < kStreamedBeforeTheKill; ++item) first.push_back(completion_event(item_text(item)));
  Gate never;
  t.server.route("POST", "/v1/chat/completions",
                 Reply::stream(200, "text/event-stream").chunks(std::move(first)).hold_until(never).chunk(kCompletionDone));
  t.type("Count");
  t.send();
  const std::string last = item_text(kStreamedBeforeTheKill - 1);
  ASSERT_TRUE(t.f.serve_until([&](zuda::App& app) {
    const auto messages = t.messages(app, threads[0]);
    return messages.size() == 2 && messages[1].content && messages[1].content->text().view().ends_with(last);
  }));
  // At least one write has landed; the last items' may still be under way
  // when the kill comes: the file keeps a prefix of the stream.
  ASSERT_TRUE(t.f.serve_until_stored(
      reads("SELECT count(*) FROM messages WHERE role = 'Assistant' AND content IS NOT NULL", {"1"})));
  report({t.f.home.temp.path().string()});
  [[maybe_unused]] const bool never_true = t.f.serve_until([](zuda::App&) { return false; });
}

}  // namespace
}  // namespace lomira_ai_chat::tests::reopening
