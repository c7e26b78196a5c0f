/*
 * Runs the create, update and delete of prompts against the stored table and a PromptList
 * together, and checks that both agree afterwards. Each operation hands back a task whose last
 * part runs on the main thread, so a test has to serve the loop before it looks at the outcome.
 * settle does that and logs a failure, while await_result keeps the result for a test that wants
 * to read the error. The last test takes the application down in between and drives the loop
 * itself.
 */
#include "lomira_ai_chat/xsettings/prompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "operations_support.h"
#include "xlog/testing/log_capture.h"
#include "zuda/executor/foreground_executor.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using xmodels::Prompt;
using xsettings::PromptList;

// The list as "id:name:content" entries.
std::vector<std::string> listed(ChatApp& f, const PromptList& prompts) {
  return f.update([&](zuda::App& app) {
    std::vector<std::string> entries;
    for (const auto& child : prompts.entities(app)) {
      const Prompt& prompt = child.read(app);
      entries.push_back(fmt::format("{}:{}:{}", prompt.id, prompt.name, prompt.content));
    }
    return entries;
  });
}

// Puts the same two prompts into the table and the list, each filled separately, so a test can
// later change one behind the other's back. The table is emptied first, which frees ids 1 and 2
// and leaves no other rows to turn up in a query.
struct PromptLibrary {
  explicit PromptLibrary(ChatApp& f) {
    run(f, execute({"DELETE FROM prompts", "INSERT INTO prompts (id, name, content) VALUES (1, 'one', 'first')",
                    "INSERT INTO prompts (id, name, content) VALUES (2, 'two', 'second')"}));
    prompts = f.update([&](zuda::App& app) {
      PromptList list(app);
      list.add_entity_object(Prompt{.id = 1, .name = xstd::SharedString("one"), .content = xstd::SharedString("first")}, app);
      list.add_entity_object(Prompt{.id = 2, .name = xstd::SharedString("two"), .content = xstd::SharedString("second")}, app);
      return list;
    });
  }
  // Optional because a list can only be built with an App at hand, inside the update above, and
  // because the last test drops it before the application.
  std::optional<PromptList> prompts;
};

// The task is taken by value so that the coroutine's frame owns it while suspended; `done` points
// into the caller, which has to stay until it is set.
Future<void> await_logged(Task<xstd::Result<void>> task, bool* done) {
  xlog::log_on_error(co_await std::move(task));
  *done = true;
}

Future<void> await_result(Task<xstd::Result<void>> task, std::optional<xstd::Result<void>>* result) {
  *result = co_await std::move(task);
}

// Awaits `task` with error logging, as the settings window's detached
// tasks do, serving the main loop until it has ended.
void settle(ChatApp& f, Task<xstd::Result<void>> task) {
  bool done = false;
  f.update([&](zuda::App& app) {
    app.spawn([task = std::move(task), &done](zuda::WeakApp) mutable { return await_logged(std::move(task), &done); })
        .detach();
  });
  // A failed ASSERT leaves only this function, so the calling test still runs its own checks.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return done; }));
}

TEST(PromptOperations, ACreatedPromptGoesFirstOnlyAfterItIsStored) {
  ChatApp f;
  PromptLibrary library(f);
  std::vector<std::size_t> added;
  auto subscription = f.update([&](zuda::App& app) {
    return app.subscribe<PromptList::Event>(library.prompts->entity(),
                                            [&](const auto&, const PromptList::Event& event, zuda::App&) {
                                              // Only additions are recorded, by the index they
                                              // were made at; other changes to the list are passed
                                              // over.
                                              if (const auto* add = std::get_if<PromptList::Event::Add>(&event.change)) {
                                                added.push_back(add->index);
                                              }
                                            });
  });
  auto task = f.update([&](zuda::App& app) {
    auto created =
        xsettings::create_prompt(xstd::SharedString("it's"), xstd::SharedString("don't"), *library.prompts, app);
    // Looked at in the same update that starts the operation: a prompt shown ahead of its insert
    // would make this 3.
    EXPECT_EQ(library.prompts->entities(app).size(), 2u);
    return created;
  });
  EXPECT_THAT(listed(f, *library.prompts), ElementsAre("1:one:first", "2:two:second"));
  settle(f, std::move(task));
  // Ids are never reused: the new one follows the seeded prompts'.
  const auto newest = run(f, stored("SELECT id || ':' || name || ':' || content FROM prompts ORDER BY id DESC LIMIT 1"));
  ASSERT_EQ(newest.size(), 1u);
  // The id is left open, since only its order is known. The apostrophes in both values would end a
  // string literal early if they were pasted into the SQL text.
  EXPECT_THAT(newest[0], ::testing::EndsWith(":it's:don't"));
  // The query builds the same id:name:content form as listed(), so this also proves that the
  // list's prompt carries the id the table gave it.
  EXPECT_THAT(listed(f, *library.prompts), ElementsAre(newest[0], "1:one:first", "2:two:second"));
  EXPECT_THAT(added, ElementsAre(0u));
}

TEST(PromptOperations, AnUpdateNotifiesThePromptAndADeleteTheList) {
  ChatApp f;
  PromptLibrary library(f);
  int prompt_notified = 0;
  int list_notified = 0;
  auto subscriptions = f.update([&](zuda::App& app) {
    const auto first = library.prompts->entities(app).front();
    // One observer sits on the first prompt's own entity, the other on the list's. Both count and
    // return true, and the list's is expected to fire again for the delete.
    return std::pair{app.on_notify_entity(first, [&](zuda::AppManager&) { return ++prompt_notified, true; }),
                     app.on_notify_entity(library.prompts->entity(), [&](zuda::AppManager&) { return ++list_notified, true; })};
  });
  settle(f, f.update([&](zuda::App& app) {
    return xsettings::update_prompt(1, xstd::SharedString("uno"), xstd::SharedString(""), *library.prompts, app);
  }));
  EXPECT_THAT(listed(f, *library.prompts), ElementsAre("1:uno:", "2:two:second"));
  // The edit reaches both observers once. The delete below then takes the list's count from 1 to
  // 2.
  EXPECT_EQ(prompt_notified, 1);
  EXPECT_EQ(list_notified, 1);

  settle(f, f.update([&](zuda::App& app) { return xsettings::delete_prompt(2, *library.prompts, app); }));
  EXPECT_EQ(list_notified, 2);
  EXPECT_THAT(listed(f, *library.prompts), ElementsAre("1:uno:"));
  EXPECT_THAT(run(f, stored("SELECT id || ':' || name || ':' || content FROM prompts")), ElementsAre("1:uno:"));
}

TEST(PromptOperations, AFailedInsertLeavesTheListAndIsLoggedOnce) {
  ChatApp f;
  PromptLibrary library(f);
  // Created after the library has been seeded, as the trigger would refuse those inserts too.
  // ABORT fails the statement with the text 'refused', which the log line has to carry.
  run(f, execute({"CREATE TRIGGER refuse BEFORE INSERT ON prompts BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
  xlog::testing::LogCapture capture;
  settle(f, f.update([&](zuda::App& app) {
    return xsettings::create_prompt(xstd::SharedString("x"), xstd::SharedString("y"), *library.prompts, app);
  }));
  EXPECT_THAT(listed(f, *library.prompts), ElementsAre("1:one:first", "2:two:second"));
  // settle logs the error the task ends with, so a second line here would mean that the operation
  // had logged it as well.
  EXPECT_THAT(capture.messages(xlog::Level::Error), ElementsAre(::testing::HasSubstr("refused")));
}

// A prompt deleted meanwhile (by another window, say): neither an edit nor a
// delete of its id claims success, and the list stays as it was.
TEST(PromptOperations, AnEditOrDeleteOfAMissingRowIsPromptNotFound) {
  ChatApp f;
  PromptLibrary library(f);
  // Only the row goes; the list still holds prompt 2. The errors below therefore come from the
  // table, not from a failed lookup in the list.
  run(f, execute({"DELETE FROM prompts WHERE id = 2"}));
  // Takes a function that starts the operation, since starting needs the App, and returns the
  // result where settle would only log it.
  const auto outcome = [&](auto start) {
    std::optional<xstd::Result<void>> result;
    f.update([&](zuda::App& app) {
      app.spawn([task = start(app), &result](zuda::WeakApp) mutable { return await_result(std::move(task), &result); })
          .detach();
    });
    EXPECT_TRUE(f.serve_until([&](zuda::App&) { return result.has_value(); }));
    // If the wait ran out there is no result to read; a success is returned instead, so the
    // ASSERT_FALSE that follows fails rather than an empty optional being read.
    return result ? *result : xstd::Result<void>();
  };
  const auto edited = outcome([&](zuda::App& app) {
    return xsettings::update_prompt(2, xstd::SharedString("x"), xstd::SharedString("y"), *library.prompts, app);
  });
  ASSERT_FALSE(edited);
  EXPECT_EQ(edited.error().message(), "Prompt not found");
  const auto deleted = outcome([&](zuda::App& app) { return xsettings::delete_prompt(2, *library.prompts, app); });
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().message(), "Prompt not found");
  // Prompt 2 is still listed although its row is gone: a failed delete does not touch the list.
  EXPECT_THAT(listed(f, *library.prompts), ElementsAre("1:one:first", "2:two:second"));
}

// The application goes once the row is stored, while the operation's
// continuation waits for the main thread, which the test does not serve until
// then. Whether the runtime's part had ended before the application took the
// runtime down (the list cannot take the prompt) or not (the operation ends
// cancelled), one error line says so and the row stays.
TEST(PromptOperations, TheApplicationReleasedDuringAnInsertLeavesTheRowAndOneErrorLine) {
  ChatApp f;
  PromptLibrary library(f);
  // In place before the operation starts, so that an error logged at any point of it is counted.
  xlog::testing::LogCapture capture;
  auto task = f.update([&](zuda::App& app) {
    return xsettings::create_prompt(xstd::SharedString("late"), xstd::SharedString("kept"), *library.prompts, app);
  });
  const auto deadline = std::chrono::steady_clock::now() + ChatApp::kBound;
  // Polls the table, not the task: the query gives an empty vector until the insert is visible,
  // then the single entry "late:kept".
  while (run(f, stored("SELECT name || ':' || content FROM prompts WHERE name = 'late'")) !=
         std::vector<std::string>{"late:kept"}) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the insert never ended";
  }
  // Both go before the loop is served again, so the operation's continuation finds neither the
  // list nor the application.
  library.prompts.reset();
  f.cell.reset();

  // As the settings window's detached tasks: awaited, a failure logged.
  bool ended = false;
  // With the application gone there is no App to spawn on, so the executor is built straight on
  // the loop's dispatcher. The lambda takes its state as parameters, which the coroutine's frame
  // keeps; captures would die with the temporary lambda.
  zuda::executor::ForegroundExecutor(f.loop.dispatcher())
      .spawn([](Task<xstd::Result<void>> task, bool* ended) -> Future<void> {
        xlog::log_on_error(co_await std::move(task));
        *ended = true;
      }(std::move(task), &ended))
      .detach();
  (void)f.loop.run_until([&] { return ended; }, ChatApp::kBound);
  ASSERT_TRUE(ended);
  // Only the number of lines is checked, as their text depends on which of the two endings took
  // place.
  EXPECT_EQ(capture.messages(xlog::Level::Error).size(), 1u) << ::testing::PrintToString(capture.messages(xlog::Level::Error));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
