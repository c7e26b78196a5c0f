/*
 * Brings bytes from memory, Base64, a URL or a response body into a file. The writers that detect
 * the type all end in write_bytes_file, which picks the kind, sets the extension and hands the
 * blocking write to run_blocking; write_async_body_file skips that and keeps the given path.
 * Decoding, download and detection finish before the write starts, so a failure in them leaves no
 * file.
 */
#include "xfile/write.h"

#include <utility>

#include "file_io.h"
#include "file_kind.h"
#include "http_client/redirect_check.h"
#include "http_client/redirect_policy.h"
#include "http_client/request.h"
#include "http_client/status.h"
#include "web_redirect.h"
#include "xfile/whole_file.h"
#include "xfile/classify.h"
#include "xfile/file_format.h"
#include "xstd/base64.h"
#include "xstd/co_try.h"

namespace xfile {
namespace {

namespace fs = std::filesystem;
using zuda::future::Future;

// A download follows at most this many redirects.
constexpr std::uint32_t kRemoteFileRedirects = 10;

// Both limits share one size; the text is the subject of the error message.
constexpr http_client::BodyLimit kRemoteFile{kRemoteFileLimit, "the remote file"};
constexpr http_client::BodyLimit kReplyFile{kRemoteFileLimit, "the file in the reply"};

}  // namespace

WriteFuture write_bytes_file(std::string bytes, fs::path path) {
  // Both checks read `bytes` before it is moved into the lambda below. Empty input has no
  // signature but counts as text, so it is written as an empty txt file.
  const auto kind = detail::kind_of(detect_format(bytes), is_text_file(bytes));
  XCO_TRY(kind);
  path.replace_extension(kind->extension);
  // `path` is copied into the lambda, not moved, because the result still needs it.
  auto writing = detail::run_blocking([bytes = std::move(bytes), path] { return write_whole_file(path, bytes); });
  auto written = co_await std::move(writing);
  XCO_TRY(written);
  co_return WrittenFile{std::move(path), kind->file_type};
}

WriteFuture write_base64_file(xstd::SharedString base64, fs::path path) {
  auto bytes = xstd::base64::decode(base64);
  XCO_TRY(bytes);
  co_return co_await write_bytes_file(std::string(bytes->begin(), bytes->end()), std::move(path));
}

WriteFuture write_remote_file(xstd::SharedString url, fs::path path, std::shared_ptr<http_client::HttpClient> client) {
  auto uri = http_client::Uri::parse(url);
  XCO_TRY(uri);
  // Covers the first address only; redirect targets are left to the check attached to the request
  // below.
  if (!detail::is_web_scheme(uri->scheme())) {
    co_return xstd::fail("Unsupported URL scheme: {}", xstd::debug_quoted(uri->scheme()));
  }
  auto request = http_client::Request::builder()
                     .uri(url)
                     .with_redirect_policy(http_client::RedirectPolicy::limit(kRemoteFileRedirects))
                     .extension(http_client::RedirectCheck(detail::check_web_redirect))
                     .body({});
  XCO_TRY(request);

  auto response = co_await client->send(std::move(*request));
  XCO_TRY(response);
  // Tested before the body is read, so an error page is not saved as the file. 200 and 299 pass,
  // 304 fails.
  if (response->status < 200 || response->status > 299) {
    co_return xstd::fail(http_client::status::status_line(response->status));
  }
  auto bytes = co_await http_client::read_to_end(std::move(response->body), kRemoteFile);
  XCO_TRY(bytes);
  co_return co_await write_bytes_file(std::move(*bytes), std::move(path));
}

WriteFuture write_async_body_file_type(http_client::AsyncBody body, fs::path path) {
  auto bytes = co_await http_client::read_to_end(std::move(body), kReplyFile);
  XCO_TRY(bytes);
  co_return co_await write_bytes_file(std::move(*bytes), std::move(path));
}

Future<xstd::Result<void>> write_async_body_file(http_client::AsyncBody body, fs::path path) {
  auto bytes = co_await http_client::read_to_end(std::move(body), kReplyFile);
  XCO_TRY(bytes);
  // Here the path can be moved as well, since the result does not carry it.
  auto writing = detail::run_blocking(
      [bytes = std::move(*bytes), path = std::move(path)] { return write_whole_file(path, bytes); });
  co_return co_await std::move(writing);
}

}  // namespace xfile
