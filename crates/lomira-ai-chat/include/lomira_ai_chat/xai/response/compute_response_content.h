#pragma once

// The generated files of a reply item, stored: a provider's images come as a
// URL to download (RemoteFile), Base64 text (Base64File) or a reply body
// (BytesFile), none of which message content can keep. Each becomes a file
// in FILES_DIR, named by a fresh UUID and the extension its content shows
// ("png", "jpg", "pdf", "wav", or "txt" for UTF-8 text), and a File part
// naming it, without a display name.
//
//   response = co_await compute_response_content(client, std::move(response));
//   // response.content holds Text, Link and File parts only
//
// - A text content, or none, comes back as it was.
// - Every part is handled at once; the parts keep their order, Text, Link
//   and File parts unchanged.
// - A part that cannot be stored is left out, silently: a download that
//   fails (only http and https, never from https to anything else on a
//   redirect, a status outside 200-299, more than xfile::kRemoteFileLimit
//   bytes), Base64 that does not decode, a format the writers refuse, a
//   file that cannot be written. When every part fails the content is an
//   empty list.
// - Files written stay when the caller's chain is dropped later. Dropping
//   the future aborts every download and write still under way.
//
// Runs on the async runtime.

#include <memory>

#include "ai/api/response.h"
#include "http_client/http_client.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::xai {

zuda::future::Future<ai::api::Response> compute_response_content(std::shared_ptr<http_client::HttpClient> client,
                                                                 ai::api::Response response);

// Whether compute_response_content has anything to do for `response`: false
// for a text content or none, which it gives back as it was. A stream's text
// items skip the await: a future that completes at once costs a coroutine
// frame, and its return to the awaiting loop nests one call deeper for each
// item where the compiler makes no tail call of it (unoptimised and
// sanitizer builds), so a long reply would overflow the worker's stack.
bool has_parts_to_store(const ai::api::Response& response);

}  // namespace lomira_ai_chat::xai
