/*
 * Prepares a user's send in two steps: rows in the chat database first, then the content that
 * replaces the plain text in the user's row. create_user_assistant_messages stores the question,
 * an assistant row without content and a reply mark in one transaction. user_content_task waits
 * for a task that yields the message ids, gathers typed and searched links, has
 * compute_user_content fetch them and copy the attached files, and stores the result through
 * update_user_message. A failed link is dropped along the way, while a failed file copy or
 * database call ends the work with its error.
 */
#include "lomira_ai_chat/xai_chat/thread.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ai/xmessage_content/content_urls.h"
#include "http_client/uri.h"
#include "join_all.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/paths.h"
#include "xfile/write.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/truncate.h"
#include "xstd/utf8.h"
#include "xvalue/uuid.h"

namespace lomira_ai_chat::xai_chat {

namespace {

namespace xmessage_content = ai::xmessage_content;
using xmessage_content::LinkOrigin;
using zuda::future::Future;

constexpr std::string_view kComputeTarget = "lomira_ai_chat::xai_chat::thread::compute_user_content";

// A link as the log may show it: never its query, which can hold a key.
std::string loggable(const xstd::SharedString& url) {
  // Used for both failures below, so that an address that does not parse is not written to the log
  // in its raw form.
  constexpr std::string_view kUnfetchable = "a link that cannot be fetched";
  const auto target = xmessage_content::link_request_url(url.view());
  if (!target) return std::string(kUnfetchable);
  const auto uri = http_client::Uri::parse(*target);
  return uri ? uri->loggable() : std::string(kUnfetchable);
}

// One link of the content, or why it could not be fetched.
Future<xstd::Result<ai::api::Link>> fetch_content_link(std::shared_ptr<http_client::HttpClient> client, ContentUrl url,
                                                       xmessage_content::TestsOnlyAdmittedAddresses admitted) {
  // The trace has to come before the return, which moves url.url away.
  XLOG_TRACE_T(kComputeTarget, "url={}", xstd::truncate_text(loggable(url.url), xstd::kLogPreviewLimit));
  return xmessage_content::fetch_link(std::move(client), std::move(url.url), url.origin, std::move(admitted));
}

// The source's file name without its last extension, when it is text.
std::optional<xstd::SharedString> display_name(const std::filesystem::path& source) {
  // Only the last extension goes: "report.tar.gz" gives "report.tar". A file name may hold bytes
  // that are not UTF-8, and then the file gets no display name.
  const std::string stem = source.stem().native();
  if (!xstd::utf8::is_valid(stem)) return std::nullopt;
  return xstd::SharedString(std::string_view(stem));
}

// The typed links of `text`, then the results of a search for it when `searches`.
Future<std::vector<ContentUrl>> collect_urls(xstd::SharedString text, bool searches,
                                             std::shared_ptr<http_client::HttpClient> client,
                                             xmessage_content::SearchEngine engine) {
  std::vector<ContentUrl> urls;
  // Typed links go in first and so stand before the search results. This loop must also stay above
  // the search, which takes the text by move.
  for (auto& url : xmessage_content::compute_content_urls(text.view())) {
    urls.push_back(ContentUrl{.url = std::move(url), .origin = LinkOrigin::Typed});
  }
  if (searches) {
    auto search = xmessage_content::compute_content_web_search_urls(std::move(text), std::move(client), std::move(engine));
    std::vector<xstd::SharedString> results = co_await std::move(search);
    for (auto& url : results) {
      urls.push_back(ContentUrl{.url = std::move(url), .origin = LinkOrigin::SearchResult});
    }
  }
  co_return urls;
}

}  // namespace

// Each step returns early on an error, before the commit is reached. The ids are handed out only
// once the commit has succeeded.
Future<xstd::Result<UserAssistantMessages>> create_user_assistant_messages(xstd::SharedString text,
                                                                          std::int64_t thread_id) {
  XLOG_DEBUG_T("lomira_ai_chat::xai_chat::thread::create_user_assistant_messages", "create_user_assistant_messages");
  // All three or none: a kill between them would leave a question without
  // its answer's row, or an answer that is not known to be under way.
  auto transaction = co_await chat_db::MAIN_DB.begin();
  XCO_TRY(transaction);
  // Kept in a local because the same content is stored now and returned to the caller at the end.
  const std::optional<ai::api::Content> user_content = ai::api::Content(std::move(text));
  auto user_message_id = co_await chat_db::create_message(*transaction, thread_id, ai::api::Role::User, user_content);
  XCO_TRY(user_message_id);
  // The answer's row starts with no content at all, which is not the same as an empty text.
  const std::optional<ai::api::Content> no_content;
  auto assistant_message_id =
      co_await chat_db::create_message(*transaction, thread_id, ai::api::Role::Assistant, no_content);
  XCO_TRY(assistant_message_id);
  // The mark is built from the assistant row's id, so that row has to be created first. The same
  // mark is stored and returned.
  const auto mark = chat_db::ReplyMark::next(*assistant_message_id);
  auto marked = co_await chat_db::mark_reply(*transaction, mark);
  XCO_TRY(marked);
  // The commit consumes the transaction, so no write may follow it.
  auto committed = co_await std::move(*transaction).commit();
  XCO_TRY(committed);
  co_return UserAssistantMessages{
      .ids = MessageIds{.user_message_id = *user_message_id, .assistant_message_id = *assistant_message_id},
      .user_content = *user_content,
      .reply_mark = mark,
  };
}

// Builds the parts in a fixed order: the text, the links that could be fetched, then the files. A
// text with two links, one of which fails, and one file gives three parts: text, link, file.
Future<xstd::Result<ai::api::Content>> compute_user_content(xstd::SharedString text,
                                                            std::vector<std::filesystem::path> files,
                                                            std::vector<ContentUrl> urls,
                                                            std::shared_ptr<http_client::HttpClient> client,
                                                            LinkSources sources) {
  XLOG_DEBUG_T(kComputeTarget, "compute_user_content");
  // With nothing attached the content stays in its plain text form, without a list of parts.
  if (files.empty() && urls.empty()) co_return ai::api::Content(std::move(text));

  ai::api::Content::Parts parts;
  parts.push_back(ai::api::Text{std::move(text)});

  std::vector<Future<xstd::Result<ai::api::Link>>> fetches;
  fetches.reserve(urls.size());
  // Every fetch gets its own share of the client and its own copy of the admitted addresses, since
  // the loop needs both again for the next link.
  for (auto& url : urls) fetches.push_back(fetch_content_link(client, std::move(url), sources.tests_only_admitted));
  auto fetching = detail::join_all(std::move(fetches));
  std::vector<xstd::Result<ai::api::Link>> links = co_await std::move(fetching);
  for (auto& link : links) {
    // A page that cannot be fetched is left out; the send goes on.
    if (auto fetched = xlog::log_on_error(std::move(link))) parts.push_back(std::move(*fetched).into_part());
  }

  // The directory is looked up only when there are files, so a failure to get it cannot stop a
  // send that has links alone.
  if (!files.empty()) {
    auto files_dir = FILES_DIR();
    XCO_TRY(files_dir);
    for (const auto& source : files) {
      // The copy is named by a fresh UUID, so two attachments both called "notes.txt" do not
      // collide. The source's own name lives on only as the display name.
      auto copy = xfile::copy_file(source, *files_dir / xvalue::Uuid::new_v4().to_string());
      auto copied = co_await std::move(copy);
      // Unlike a link, a file that cannot be copied fails the whole content.
      XCO_TRY(copied);
      parts.push_back(ai::api::file(copied->path, display_name(source), copied->file_type).into_part());
    }
  }
  co_return ai::api::content_from_parts(std::move(parts));
}

Future<xstd::Result<void>> update_user_message(ai::api::Content content, std::int64_t message_id) {
  XLOG_DEBUG_T("lomira_ai_chat::xai_chat::thread::update_user_message", "update_user_message");
  // There is one update to make, so a connection is enough here, where the three writes above need
  // a transaction.
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  const std::optional<ai::api::Content> stored = std::move(content);
  co_return co_await chat_db::update_message_content(*connection, message_id, stored);
}

// The ids are awaited before anything else: if the rows could not be created, no search runs, no
// link is fetched and no file is copied.
Future<xstd::Result<UserAssistantMessages>> user_content_task(zuda::future::Task<xstd::Result<MessageIds>> messages,
                                                              UserInput input,
                                                              std::shared_ptr<http_client::HttpClient> client,
                                                              LinkSources sources) {
  auto ids = co_await std::move(messages);
  XCO_TRY(ids);

  // A model that searches by itself gets the send's choice in its request instead.
  const bool searches = input.is_web_search_enabled && !input.is_model_web_search_supported;
  // The text, the client and the search engine are passed as copies because the computing step
  // below still needs the text, the client and the sources.
  auto collecting = collect_urls(input.text, searches, client, sources.search_engine);
  std::vector<ContentUrl> urls = co_await std::move(collecting);
  auto computing =
      compute_user_content(input.text, std::move(input.files), std::move(urls), std::move(client), std::move(sources));
  auto content = co_await std::move(computing);
  XCO_TRY(content);

  // The content is copied into the update because the original is returned below.
  auto updating = update_user_message(*content, ids->user_message_id);
  auto updated = co_await std::move(updating);
  XCO_TRY(updated);
  // This step makes no reply mark; the mark belongs to the creation of the rows.
  co_return UserAssistantMessages{.ids = *ids, .user_content = std::move(*content), .reply_mark = std::nullopt};
}

}  // namespace lomira_ai_chat::xai_chat
