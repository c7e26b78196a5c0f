/*
 * Builds requests from header fields and sends them. The field helpers and url prepare the pieces,
 * build joins them into a request or a failure, and send_built takes that result as it is, so
 * callers need no check in between.
 */
#include "provider/outgoing.h"
#include "xstd/co_try.h"

#include <utility>

#include <fmt/core.h>

namespace ai::provider::outgoing {

Field json() { return Field{.name = "Content-Type", .value = "application/json"}; }

Field bearer(std::string_view key) {
  return Field{.name = "Authorization", .value = fmt::format("Bearer {}", key), .secret = true};
}

Field key(std::string_view name, std::string_view key) {
  // The value is copied but the name stays a view, so the name must outlive the field.
  return Field{.name = name, .value = std::string(key), .secret = true};
}

std::string url(std::string_view api_base, std::string_view path) {
  while (api_base.ends_with('/')) api_base.remove_suffix(1);
  return fmt::format("{}{}", api_base, path);
}

xstd::Result<http_client::Request> build(const http_client::Method& method, std::string_view url,
                                         std::initializer_list<Field> fields, http_client::AsyncBody body,
                                         std::optional<http_client::Timeouts> timeouts) {
  auto builder = http_client::Request::builder().method(method).uri(url);
  for (const Field& field : fields) {
    builder = field.secret ? std::move(builder).secret_header(field.name, field.value)
                           : std::move(builder).header(field.name, field.value);
  }
  if (timeouts) builder = std::move(builder).extension(*timeouts);
  return std::move(builder).body(std::move(body));
}

zuda::future::Future<xstd::Result<http_client::Response>> send_built(std::shared_ptr<http_client::HttpClient> client,
                                                                     xstd::Result<http_client::Request> request) {
  // A failed build returns before the client is touched.
  XCO_TRY(request);
  auto sending = client->send(std::move(*request));
  co_return co_await std::move(sending);
}

}  // namespace ai::provider::outgoing
