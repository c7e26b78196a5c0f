/*
 * Writes the files a response carries into the files folder and replaces their parts with File
 * parts that point at them. Text, File and Link parts pass through as they are, and a part that
 * cannot be written is dropped without failing the response. One job is made for each part, and
 * the jobs are awaited together before the content is put back.
 */
#include "lomira_ai_chat/xai/response/compute_response_content.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "join_all.h"
#include "lomira_ai_chat/paths.h"
#include "xfile/write.h"
#include "xvalue/uuid.h"

namespace lomira_ai_chat::xai {

namespace {

using ai::api::Part;
using zuda::future::Future;

// Parts of these forms need no writing; whatever else there is goes to writer_of.
bool is_stored_form(const Part& part) {
  return std::holds_alternative<ai::api::Text>(part) || std::holds_alternative<ai::api::File>(part) ||
         std::holds_alternative<ai::api::Link>(part);
}

// The writer of a generated file's part: a RemoteFile, Base64File or BytesFile.
xfile::WriteFuture writer_of(Part& part, const std::shared_ptr<http_client::HttpClient>& client,
                             std::filesystem::path destination) {
  if (auto* remote = std::get_if<ai::api::RemoteFile>(&part)) {
    return xfile::write_remote_file(remote->url, std::move(destination), client);
  }
  if (auto* base64 = std::get_if<ai::api::Base64File>(&part)) {
    return xfile::write_base64_file(base64->base64, std::move(destination));
  }
  // std::get throws for any other form, so store_part must let the stored forms out first. The
  // bytes are moved, which leaves the part without its data.
  return xfile::write_async_body_file_type(std::move(std::get<ai::api::BytesFile>(part).bytes_mut()),
                                           std::move(destination));
}

// The part as stored, or none when it could not be.
Future<std::optional<Part>> store_part(std::shared_ptr<http_client::HttpClient> client, Part part) {
  if (is_stored_form(part)) co_return std::move(part);
  auto files_dir = FILES_DIR();
  if (!files_dir) co_return std::nullopt;
  // A fresh random name for each part keeps the files of one response, or of several at once, from
  // overwriting each other.
  auto writer = writer_of(part, client, *files_dir / xvalue::Uuid::new_v4().to_string());
  auto written = co_await std::move(writer);
  if (!written) co_return std::nullopt;
  // Path and type come from the finished write, not from the destination asked for above.
  co_return ai::api::file(written->path, std::nullopt, written->file_type).into_part();
}

}  // namespace

// A list counts even if it holds nothing but text; absent content and a plain string do not.
bool has_parts_to_store(const ai::api::Response& response) {
  return response.content && !std::holds_alternative<xstd::SharedString>(response.content->form());
}

Future<ai::api::Response> compute_response_content(std::shared_ptr<http_client::HttpClient> client,
                                                   ai::api::Response response) {
  if (!has_parts_to_store(response)) co_return std::move(response);
  // The check above guarantees that content is present, so it can be dereferenced below.
  auto content = response.take_content();

  std::vector<Future<std::optional<Part>>> jobs;
  for (auto& part : std::get<ai::api::Content::Parts>(content->form())) {
    // Each job gets its own reference to the client and owns its part, so it depends on nothing in
    // this loop.
    jobs.push_back(store_part(client, std::move(part)));
  }
  auto joining = detail::join_all(std::move(jobs));
  ai::api::Content::Parts stored;
  std::vector<std::optional<Part>> parts = co_await std::move(joining);
  for (auto& part : parts) {
    if (part) stored.push_back(std::move(*part));
  }
  co_return std::move(response).set_content(ai::api::content_from_parts(std::move(stored)));
}

}  // namespace lomira_ai_chat::xai
