/*
 * Follows a user's message from its text, links, search and attachments to the content stored in
 * its row, using a local HTTP server in place of the web. A send has two steps: the user and
 * assistant rows are created first, then their ids go as a task into the step that builds the user
 * content and stores it. `send` runs both steps, while `compute` builds content without any rows.
 * The tests hold two kinds of failure apart: a link that cannot be fetched is logged and left out,
 * but a refused attachment ends the send with its error.
 */
#include "lomira_ai_chat/xai_chat/thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "../operations_support.h"
#include "ai/api/content_json.h"
#include "content_test_support.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "xfile/write.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

namespace fs = std::filesystem;
using ai::xmessage_content::LinkOrigin;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using xai_chat::ContentUrl;
using xai_chat::LinkSources;
using xai_chat::MessageIds;
using xai_chat::UserAssistantMessages;
using xai_chat::UserInput;

Future<void> store_thread() {
  auto connection = ok(co_await chat_db::MAIN_DB.acquire());
  ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
  // The conversation is the first in a fresh database, so its id is 1. The thread is the first of
  // its table too, and `send` counts on that id.
  ok(co_await chat_db::create_thread(connection, 1, xmodels::TransientThread{}));
}

// Gives the JSON text a row is expected to hold, so that rows can be compared with content built
// in the test.
std::string stored_json(const ai::api::Content& content) { return ok(ai::api::content_to_json(content)); }

// A chat application with one stored thread (id 1), a local server that
// serves pages and the web search, and the sources that point there.
class Send : public ::testing::Test {
 protected:
  // The members are constructed before this body runs, so the application and its database are
  // ready for the thread.
  Send() { run(f, store_thread()); }

  LinkSources sources() const {
    // Searches go to the local server under its real address and port, while `domain` is the name
    // the result page uses for its own links. The server is on loopback and has to be admitted by
    // address; the guard test below shows an unlisted loopback address being refused.
    return LinkSources{
        .search_engine = {.scheme = "http",
                          .host = "127.0.0.1:" + std::to_string(server.port()),
                          .domain = "search.test"},
        .tests_only_admitted = {address_of(server)},
    };
  }

  // The whole send of `input` to thread 1: both rows, then the user content.
  xstd::Result<UserAssistantMessages> send(UserInput input) {
    // The text is passed on before `input` is moved into the second step. That step takes a task
    // of ids rather than the ids themselves, which lets the last test hand it a first step that
    // failed.
    auto messages = ok(run(f, xai_chat::create_user_assistant_messages(input.text, 1)));
    auto ids = zuda::future::Task<xstd::Result<MessageIds>>::ready(messages.ids);
    return run(f, xai_chat::user_content_task(std::move(ids), std::move(input), client, sources()));
  }

  // No message row is made here, so tests that use this look only at the returned content, the log
  // and the files folder.
  xstd::Result<ai::api::Content> compute(std::string text, std::vector<fs::path> files,
                                         std::vector<ContentUrl> urls = {}) {
    return run(f, xai_chat::compute_user_content(xstd::SharedString(std::move(text)), std::move(files),
                                                 std::move(urls), client, sources()));
  }

  static ContentUrl typed(std::string url) { return ContentUrl{.url = xstd::SharedString(std::move(url))}; }

  // The attachments' source folder, outside the files folder.
  fs::path source(const std::string& name, const std::string& bytes) const {
    return put_file(f.home.temp.path() / name, bytes);
  }

  static std::vector<std::string> names_in_files_dir() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(files_dir())) names.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted to make comparisons
    // stable.
    std::ranges::sort(names);
    return names;
  }

  ChatApp f;
  TestServer server;
  std::shared_ptr<http_client::HttpClient> client = new_http_client();
};

TEST_F(Send, TextAloneIsStoredAsItsTextAndMakesNoRequest) {
  const auto sent = send(UserInput{.text = xstd::SharedString("Hello there")});
  ASSERT_TRUE(sent.has_value()) << sent.error().report();
  // The user row is created before the assistant row, so in an empty table they get ids 1 and 2.
  EXPECT_EQ(sent->ids, (MessageIds{.user_message_id = 1, .assistant_message_id = 2}));
  // "plain" marks content that is a single string. Content held as a list of parts is summarized
  // as "text", "link" and "file" lines instead, as in the tests below.
  EXPECT_THAT(summary(sent->user_content), ElementsAre("plain: Hello there"));
  EXPECT_EQ(server.request_count(), 0u);
  // quote() puts text in single quotes and turns NULL into the word NULL. The assistant row
  // already exists at this point, but has no content.
  EXPECT_THAT(run(f, stored("SELECT role || ' ' || quote(content) FROM messages ORDER BY id")),
              ElementsAre("User '" + stored_json(sent->user_content) + "'", "Assistant NULL"));
}

TEST_F(Send, TypedLinksAreFetchedInTheirOrderAndFailuresLeftOut) {
  server.route("GET", "/a", Reply::text(200, "<p>page a</p>", "text/html"));
  server.route("GET", "/missing", Reply::text(404, "<h1>Not here</h1>", "text/html"));
  const std::string a = server.url("/a");
  const std::string missing = server.url("/missing");
  // Port 1 on loopback: nothing listens there.
  const std::string unreachable = "http://127.0.0.1:1/down";
  struct Case {
    std::string_view label;
    std::vector<ContentUrl> urls;
    std::vector<std::string> content;
    std::size_t errors;
  };
  // `errors` counts logged failures. The unreachable address logs one, whereas the 404 logs none,
  // because the server did answer and its body is kept like any other page.
  const Case cases[] = {
      {"one of two unreachable", {typed(unreachable), typed(a)}, {"text: t", "link " + a + ": <p>page a</p>"}, 1},
      {"the only link failing still gives a list", {typed(unreachable)}, {"text: t"}, 1},
      {"a link written twice is fetched twice",
       {typed(a), typed(a)},
       {"text: t", "link " + a + ": <p>page a</p>", "link " + a + ": <p>page a</p>"},
       0},
      {"an error page is a page", {typed(missing)}, {"text: t", "link " + missing + ": <h1>Not here</h1>"}, 0},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so that the count covers only that case's errors.
    xlog::testing::LogCapture log;
    const auto content = compute("t", {}, c.urls);
    ASSERT_TRUE(content.has_value()) << c.label << ": " << content.error().report();
    EXPECT_EQ(summary(*content), c.content) << c.label;
    EXPECT_THAT(log.messages(xlog::Level::Error), SizeIs(c.errors)) << c.label;
  }
}

TEST_F(Send, LinksInTheTextAreFetchedAndStored) {
  server.route("GET", "/a", Reply::text(200, "page a", "text/html"));
  const std::string a = server.url("/a");
  const auto sent = send(UserInput{.text = xstd::SharedString("read " + a + " please")});
  ASSERT_TRUE(sent.has_value()) << sent.error().report();
  // The text keeps the address where it was typed; the fetched page is added as a part of its own
  // after it.
  EXPECT_THAT(summary(sent->user_content), ElementsAre("text: read " + a + " please", "link " + a + ": page a"));
  EXPECT_THAT(run(f, stored("SELECT content FROM messages WHERE id = 1")),
              ElementsAre(stored_json(sent->user_content)));
}

constexpr std::string_view kResultsPage = R"(<!DOCTYPE html><html><body>
  <a class="result__a" href="//search.test/l/?uddg=https%3A%2F%2Fsearch.test%2Fad&rut=1">ad</a>
  <a class="result__a" href="{r1}">1</a>
  <a class="result__a" href="{r2}">2</a>
  <a class="result__a" href="{r3}">3</a>
  <a class="result__a" href="{r4}">4</a>
</body></html>)";

TEST_F(Send, AModelWithoutSearchGetsThreeResultsAfterTheTypedLinks) {
  for (const std::string_view path : {"/typed", "/r1", "/r2", "/r3", "/r4"}) {
    // Each page's body is its path without the slash, so "/r1" answers "r1" and the summary shows
    // which page was fetched.
    server.route("GET", std::string(path), Reply::text(200, std::string(path.substr(1)), "text/html"));
  }
  server.route("GET", "/html",
               Reply::text(200,
                           fmt::format(kResultsPage, fmt::arg("r1", server.url("/r1")), fmt::arg("r2", server.url("/r2")),
                                       fmt::arg("r3", server.url("/r3")), fmt::arg("r4", server.url("/r4"))),
                           "text/html"));
  const std::string typed = server.url("/typed");
  const auto sent =
      send(UserInput{.text = xstd::SharedString("news " + typed), .is_web_search_enabled = true});
  ASSERT_TRUE(sent.has_value()) << sent.error().report();
  // The typed link comes before the search results. Of the five links on the page, the ad is
  // passed over and r1 to r3 are taken, which leaves r4 out.
  EXPECT_THAT(summary(sent->user_content),
              ElementsAre("text: news " + typed, "link " + typed + ": typed", "link " + server.url("/r1") + ": r1",
                          "link " + server.url("/r2") + ": r2", "link " + server.url("/r3") + ": r3"));
  // One request for the typed page, one for the search and three for the results; r4 is never
  // asked for.
  EXPECT_EQ(server.request_count(), 5u);
}

TEST_F(Send, NoSearchForAModelThatSearchesItselfOrAnImageSend) {
  struct Case {
    std::string_view label;
    UserInput input;
  };
  // The first case wants a search but has a model that does its own. In the second, the input
  // itself has the search switched off.
  const Case cases[] = {
      {"a model with search",
       {.text = xstd::SharedString("news"), .is_web_search_enabled = true, .is_model_web_search_supported = true}},
      {"an image send", {.text = xstd::SharedString("a cat"), .is_web_search_enabled = false}},
  };
  for (const auto& c : cases) {
    const auto sent = send(c.input);
    ASSERT_TRUE(sent.has_value()) << c.label << ": " << sent.error().report();
    EXPECT_THAT(summary(sent->user_content), ElementsAre("plain: " + std::string(c.input.text))) << c.label;
  }
  // Checked after the loop, so it covers both cases: neither a search nor a page was requested.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(Send, SearchResultsReachNothingTheGuardsRefuse) {
  TestServer elsewhere("127.0.0.2");  // loopback, but not admitted
  // The route would answer if it were reached, so the missing text and the connection count at the
  // end both come from the refusal.
  elsewhere.route("GET", "/secret", Reply::text(200, "router admin page"));
  // The first request is to the admitted server and allowed; only the redirect's target has a
  // refused scheme, so the check has to be repeated on each hop.
  server.route("GET", "/to-file", Reply::redirect("file:///etc/passwd"));
  server.route("GET", "/page", Reply::text(200, "a page"));
  struct Case {
    std::string_view label;
    std::array<std::string, 4> results;
  };
  const Case cases[] = {
      {"other schemes, also behind a redirect",
       {"file:///etc/passwd", "ftp://127.0.0.1/x", server.url("/to-file"), server.url("/page")}},
      {"a local address outside the allow-list",
       {elsewhere.url("/secret"), "https://169.254.169.254/latest", "FILE:///etc/passwd", server.url("/page")}},
  };
  for (const auto& c : cases) {
    // Set again for each case, so that the search page lists that case's four links.
    server.route("GET", "/html",
                 Reply::text(200,
                             fmt::format(kResultsPage, fmt::arg("r1", c.results[0]), fmt::arg("r2", c.results[1]),
                                         fmt::arg("r3", c.results[2]), fmt::arg("r4", c.results[3])),
                             "text/html"));
    xlog::testing::LogCapture log;
    const auto sent = send(UserInput{.text = xstd::SharedString("passwords"), .is_web_search_enabled = true});
    ASSERT_TRUE(sent.has_value()) << c.label << ": " << sent.error().report();
    // Three results are taken, and each was refused.
    EXPECT_THAT(summary(sent->user_content), ElementsAre("text: passwords")) << c.label;
    EXPECT_THAT(log.messages(xlog::Level::Error), SizeIs(3)) << c.label;
  }
  // Connections are counted rather than requests, so the address has to be refused before a
  // connection to it is opened.
  EXPECT_EQ(elsewhere.connection_count(), 0u);
  // One user row per case. With every link dropped the content is still a list holding one text
  // part, not the plain string that a send without links stores.
  EXPECT_THAT(run(f, stored("SELECT content FROM messages WHERE role = 'User'")),
              ElementsAre(stored_json(ai::api::content_from_parts({ai::api::Text{xstd::SharedString("passwords")}})),
                          stored_json(ai::api::content_from_parts({ai::api::Text{xstd::SharedString("passwords")}}))));
}

TEST_F(Send, AHugePageIsStoredCutAtTheLimit) {
  // 50 MiB, or 52,428,800 bytes of a one-byte character, so the cut cannot fall inside a character
  // and the size below can be compared exactly.
  server.route("GET", "/huge", Reply::text(200, std::string(50 * 1024 * 1024, 'a'), "text/plain"));
  const auto content = compute("t", {}, {typed(server.url("/huge"))});
  ASSERT_TRUE(content.has_value()) << content.error().report();
  // std::get throws if the content is a plain string, so this line also requires the list form.
  const auto& parts = std::get<ai::api::Content::Parts>(content->form());
  ASSERT_THAT(parts, SizeIs(2));
  EXPECT_EQ(std::get<ai::api::Link>(parts[1]).content.view().size(), ai::xmessage_content::kMaxLinkBody);
}

TEST_F(Send, AttachmentsAreTypedByTheirContent) {
  struct Case {
    std::string_view label;
    std::string name;
    std::string bytes;
    std::string part;  // or the error
  };
  // The bytes decide the type and the name only supplies the title: a PDF called paper.txt becomes
  // a .pdf titled "paper", and HTML is kept as .txt. Only the last extension is dropped, so
  // report.final.md is titled "report.final". Five cases are accepted and two refused, which is
  // the number of copies expected at the end.
  const Case cases[] = {
      {"a PDF named .txt", "paper.txt", kPdf, "file .pdf Pdf paper"},
      {"HTML", "page.html", kHtml, "file .txt Txt page"},
      {"empty", "empty.md", "", "file .txt Txt empty"},
      {"two dots", "report.final.md", "# Report", "file .txt Txt report.final"},
      {"a PNG", "photo", kPng, "file .png Png photo"},
      {"a GIF", "anim.gif", kGif, "error Unsupported file format: \"gif\""},
      {"Latin-1 text", "notes.txt", kLatin1, "error Unsupported file format: \"bin\""},
  };
  for (const auto& c : cases) {
    const fs::path path = source(c.name, c.bytes);
    const auto content = compute("t", {path});
    // A refused file has no copy to inspect, so its message is compared and the rest skipped. A
    // case that should have been accepted fails here too, since its expected part starts with
    // "file" and not "error".
    if (!content) {
      EXPECT_EQ("error " + content.error().message(), c.part) << c.label;
      continue;
    }
    EXPECT_THAT(summary(*content), ElementsAre("text: t", c.part)) << c.label;
    // Part 0 is the text "t", so the file is part 1.
    const auto& file = std::get<ai::api::File>(std::get<ai::api::Content::Parts>(content->form())[1]);
    const fs::path copy(file.path.view());
    EXPECT_EQ(copy.parent_path(), files_dir()) << c.label;
    // The copy is named by a UUID, so the title survives only in the content's file part.
    EXPECT_TRUE(is_uuid_name(copy)) << c.label << ": " << copy;
    // The extension may change, but the bytes are copied as they are.
    EXPECT_EQ(read_file(copy), c.bytes) << c.label;
  }
  // Only the accepted ones were written.
  EXPECT_THAT(names_in_files_dir(), SizeIs(5));
}

TEST_F(Send, ARefusedAttachmentEndsTheSendAndTheRowKeepsTheText) {
  server.route("GET", "/a", Reply::text(200, "page a", "text/html"));
  // The text has a link that could be fetched and the third file is the refused one, so the send
  // fails after two files have been accepted.
  const auto sent = send(UserInput{
      .text = xstd::SharedString("see " + server.url("/a")),
      .files = {source("one.pdf", kPdf), source("two.png", kPng), source("three.gif", kGif)},
  });
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().message(), "Unsupported file format: \"gif\"");
  // The copies made before the refusal stay in the folder.
  EXPECT_THAT(names_in_files_dir(), UnorderedElementsAre(EndsWith(".pdf"), EndsWith(".png")));
  // The user row still has the plain text that the first step stored, without the link's page or
  // the files, and the assistant row stays empty.
  EXPECT_THAT(run(f, stored("SELECT quote(content) FROM messages ORDER BY id")),
              ElementsAre("'" + stored_json(ai::api::Content(xstd::SharedString("see " + server.url("/a")))) + "'",
                          "NULL"));
}

TEST_F(Send, AnAttachmentIsCheckedAgainWhenItIsCopied) {
  // Checked when it was attached, then replaced by a link to a device.
  const fs::path swapped = source("notes.txt", "my notes");
  fs::remove(swapped);
  // Reading /dev/zero never reaches an end, so the file type has to be checked through the link
  // before any bytes are read.
  fs::create_symlink("/dev/zero", swapped);
  const fs::path large = source("large.txt", "");
  // One byte past the limit, which is the smallest size that must be refused.
  fs::resize_file(large, xfile::kAttachmentLimit + 1);
  const struct {
    fs::path file;
    std::string error;
  } cases[] = {
      {swapped, R"("notes.txt" is not a regular file)"},
      {large, R"("large.txt" is larger than 20 MiB, the limit for an attachment)"},
  };
  for (const auto& c : cases) {
    // An acceptable file goes first in both cases, so each leaves one copy behind before its
    // error, two in all.
    const auto content = compute("t", {source("first.txt", "fine"), c.file});
    ASSERT_FALSE(content.has_value()) << c.error;
    EXPECT_EQ(content.error().message(), c.error);
  }
  EXPECT_THAT(names_in_files_dir(), ElementsAre(EndsWith(".txt"), EndsWith(".txt")))
      << "only the copies of the file before each";
}

TEST_F(Send, EveryThreadGetsItsOwnCopy) {
  const fs::path path = source("photo.png", kPng);
  std::vector<std::string> copies;
  // Each round stands for one thread's send of the same source file.
  for (int thread = 0; thread < 3; ++thread) {
    const auto content = ok(compute("t", {path}));
    copies.emplace_back(std::get<ai::api::File>(std::get<ai::api::Content::Parts>(content.form())[1]).path.view());
  }
  // unique only finds equal neighbours, so the paths have to be sorted first. It returns the
  // leftover range, which starts at the end exactly when no path occurs twice.
  std::ranges::sort(copies);
  EXPECT_EQ(std::ranges::unique(copies).begin(), copies.end());
  EXPECT_THAT(names_in_files_dir(), SizeIs(3));
}

TEST_F(Send, AFailedFirstStepEndsTheTaskUnchanged) {
  // A task that is already finished and holds an error, as if creating the two rows had failed.
  auto failed = zuda::future::Task<xstd::Result<MessageIds>>::ready(
      std::unexpected(xstd::Error(std::string("Message not found"))));
  const auto sent = run(f, xai_chat::user_content_task(std::move(failed), UserInput{.text = xstd::SharedString("x")},
                                                       client, sources()));
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().message(), "Message not found");
  // The first step was never run, and the second must not create a row of its own for the text
  // "x".
  EXPECT_THAT(run(f, stored("SELECT id FROM messages")), IsEmpty());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
