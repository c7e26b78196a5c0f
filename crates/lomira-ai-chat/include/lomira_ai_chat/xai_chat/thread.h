#pragma once

// The first steps of a send, on the async runtime, for each thread of the
// conversation: store the user message and an empty reply, then turn what the
// user sent - the typed text, the links in it, the first web search results,
// the attached files - into the user message's content and store that.
//
//   auto ids = co_await create_user_assistant_messages(text, thread_id);
//   ...  // the main thread shows both messages, then:
//   auto sent = co_await user_content_task(std::move(shown), std::move(input), client, {});
//   // sent->user_content: [Text, Link..., File...], stored in the user row
//
// The user content is the typed text alone when nothing is attached and no
// link is to be fetched; otherwise a list: the Text part, one Link part per
// page fetched (in the order of the URL list: the typed links, then the
// search results), one File part per attachment (in the order attached).
//
// Nothing here fetches or writes by itself: every link goes through
// fetch_link (its address rules, size and time limits apply on every hop;
// a search result may reach less than a typed link), every copy through
// xfile::copy_file, which checks each file again as it copies it. A link that
// cannot be fetched is logged and left out; the first attachment that cannot be
// copied ends the operation with its error (xfile/write.h's or the file system's),
// the copies made before it stay in the files folder and the user row keeps the typed text.
//
// Attachment copies live in FILES_DIR, each under a fresh UUID and the
// extension of the type its content shows (never its name's): the same file
// sent to three threads is three copies. The File part names the copy's
// path and the source's stem ("report.final.md" is "report.final").
//
// Dropping a future stops it at its next wait, fetches in flight included;
// copies already written stay.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "ai/api/content.h"
#include "ai/xmessage_content/fetch_link.h"
#include "ai/xmessage_content/web_search.h"
#include "http_client/http_client.h"
#include "lomira_ai_chat/chat_db/reply_marks.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xai_chat {

// Where links are fetched from and what they may reach. The program uses the
// defaults; tests point the search at a local server and admit it (only
// tests may: scripts/check-test-switches).
struct LinkSources {
  ai::xmessage_content::SearchEngine search_engine = {};
  ai::xmessage_content::TestsOnlyAdmittedAddresses tests_only_admitted = {};
};

// A link to fetch, with who chose it.
struct ContentUrl {
  xstd::SharedString url;
  ai::xmessage_content::LinkOrigin origin = ai::xmessage_content::LinkOrigin::Typed;

  friend bool operator==(const ContentUrl&, const ContentUrl&) = default;
};

struct MessageIds {
  std::int64_t user_message_id = 0;
  std::int64_t assistant_message_id = 0;

  friend bool operator==(const MessageIds&, const MessageIds&) = default;
};

// Both message rows of a send and the user content: as first stored (the
// typed text), then as computed.
struct UserAssistantMessages {
  MessageIds ids;
  ai::api::Content user_content;
  // The reply's mark, written with its row (chat_db/reply_marks.h); none
  // once the user content is computed.
  std::optional<chat_db::ReplyMark> reply_mark;
};

// Inserts the user message (the typed text) and the reply (no content) into
// the thread and marks the reply under way, in one transaction of MAIN_DB:
// when any of them fails, none is stored.
zuda::future::Future<xstd::Result<UserAssistantMessages>> create_user_assistant_messages(xstd::SharedString text,
                                                                                        std::int64_t thread_id);

// The user content of `text`, `files` and `urls` (see above). All links are
// fetched at once; the files are then copied one after another.
zuda::future::Future<xstd::Result<ai::api::Content>> compute_user_content(
    xstd::SharedString text, std::vector<std::filesystem::path> files, std::vector<ContentUrl> urls,
    std::shared_ptr<http_client::HttpClient> client, LinkSources sources);

// Stores `content` as the message's content.
zuda::future::Future<xstd::Result<void>> update_user_message(ai::api::Content content, std::int64_t message_id);

// What the user sent to one thread.
struct UserInput {
  xstd::SharedString text;
  // The attached files, in the order attached.
  std::vector<std::filesystem::path> files = {};
  // The send's web-search switch. An image send passes false: it never searches.
  bool is_web_search_enabled = false;
  // The thread's model searches the web by itself (Model::is_web_search_supported),
  // so the send runs no search of its own.
  bool is_model_web_search_supported = false;
};

// The user-content step of a send: waits for `messages` (the ids, once both
// messages are in the thread; its error ends the step unchanged), collects
// the URLs (the typed links, then up to three search results when the send
// searches), computes the content and stores it in the user row.
zuda::future::Future<xstd::Result<UserAssistantMessages>> user_content_task(
    zuda::future::Task<xstd::Result<MessageIds>> messages, UserInput input,
    std::shared_ptr<http_client::HttpClient> client, LinkSources sources);

}  // namespace lomira_ai_chat::xai_chat
