/*
 * Fetches a release record and then its archive, testing an address by one shared rule before the
 * request goes out and again at redirects. The archive is read in small chunks that are counted
 * and hashed on the coroutine, then written in batches on blocking threads, one batch finishing
 * before the next read. The first error ends a request and becomes its result. After a failure the
 * file stays as far as it was written, so the caller has to discard it.
 */
#include "download.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "http_client/redirect_check.h"
#include "http_client/redirect_policy.h"
#include "http_client/request.h"
#include "http_client/timeouts.h"
#include "http_client/uri.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xstd/co_try.h"
#include "xstd/percent_encoding.h"
#include "xstd/shared_string.h"

namespace xupdate::detail {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zuda::future::Future;

// A download that goes silent this long, or cannot connect in this time,
// fails; a slow but moving one may take as long as it needs (the bound is
// only a backstop).
constexpr http_client::Timeouts kDownloadTimeouts{.connect = 30s, .idle = 60s, .total = 24h};
constexpr std::uint32_t kRedirectLimit = 10;
// The file is written in batches of this size, each on a blocking thread.
constexpr std::size_t kWriteBatch = 1 << 20;

// The origin is captured by value, since the check travels with the request and runs after this
// function has returned.
http_client::RedirectCheck redirect_check(std::string tests_only_http_origin) {
  return http_client::RedirectCheck(
      [origin = std::move(tests_only_http_origin)](const http_client::Uri&, const http_client::Uri& to) {
        return check_update_url(to.text(), origin);
      });
}

xstd::Result<http_client::Request> get_request(std::string_view url, const std::string& tests_only_http_origin) {
  return http_client::Request::builder()
      .uri(url)
      .with_redirect_policy(http_client::RedirectPolicy::limit(kRedirectLimit))
      .extension(redirect_check(tests_only_http_origin))
      .extension(kDownloadTimeouts)
      .body({});
}

// The SHA-256 digest of what went through it.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr); }
  void update(std::string_view bytes) { EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()); }
  // Call it once, after the last update: finalising ends the context, and nothing here initialises
  // it again.
  ArchiveDigest finish() {
    ArchiveDigest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &size);
    return digest;
  }

 private:
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context_;
};

// Keeps leading zeros, so 0x0a gives 0a and a digest gives 64 lower-case characters, the form the
// release's checksum is compared with.
std::string hex(const ArchiveDigest& digest) {
  std::string text;
  for (const unsigned char byte : digest) fmt::format_to(std::back_inserter(text), "{:02x}", byte);
  return text;
}

std::unexpected<xstd::Error> os_error(std::string_view doing, const fs::path& path, int error) {
  return xstd::fail("{} {}: {}", doing, xstd::debug_quoted(path.string()),
                    std::error_code(error, std::generic_category()).message());
}

// Runs `call` (returning an xstd::Result) on the runtime's blocking threads.
template <typename F, typename R = std::invoke_result_t<F&>>
Future<R> blocking(F call) {
  const auto runtime = xruntime::Handle::try_current();
  if (!runtime) co_return xstd::fail("background task failed");
  // Two results are nested here: the outer one tells whether the task ran, the inner one is what
  // call returned and is passed on, error or not.
  auto done = co_await runtime->spawn_blocking(std::move(call));
  XCO_TRY(done);
  co_return std::move(*done);
}

// An open file descriptor, closed with the value.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  // The source is left with -1, which the destructor skips, so the descriptor is closed once.
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

xstd::Result<std::shared_ptr<File>> create_file(const fs::path& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
  // archive is not written through one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return os_error("creating", path, errno);
  return std::make_shared<File>(fd);
}

// write may take fewer bytes than offered, so the loop offers the rest again: of 1000 bytes with
// 600 taken, the next call gets the last 400. Empty input succeeds without a write.
xstd::Result<void> write_all(const File& file, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error("writing", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Future<xstd::Result<void>> write_batch(std::shared_ptr<File> file, std::string bytes, fs::path path) {
  // The closure owns all it uses, because the blocking thread must not depend on the caller's
  // variables; the shared pointer keeps the descriptor open until the write has ended.
  auto writing = blocking([file = std::move(file), bytes = std::move(bytes), path = std::move(path)] {
    return write_all(*file, bytes, path);
  });
  co_return co_await std::move(writing);
}

}  // namespace

xstd::Result<void> check_update_url(std::string_view url, std::string_view tests_only_http_origin) {
  const auto uri = http_client::Uri::parse(url);
  if (uri && uri->scheme() == "https" && !uri->host().empty()) return {};
  if (uri && !tests_only_http_origin.empty() && uri->scheme() == "http") {
    // The origin is rebuilt and compared as text, so the port must be spelled in both or in
    // neither: when the admitted origin names port 8080, the same host passes on 8080 with
    // whatever path and is refused without a port.
    const std::string origin =
        uri->port() ? fmt::format("http://{}:{}", uri->host(), *uri->port()) : fmt::format("http://{}", uri->host());
    if (origin == tests_only_http_origin) return {};
  }
  return xstd::fail("update URL is not https: {}", uri ? uri->loggable() : std::string("(invalid)"));
}

std::string release_query_url(std::string_view service, std::string_view app_id, std::string_view channel,
                              std::string_view os, std::string_view arch) {
  using xstd::percent_encoding::encode;
  // The service goes in as it stands, so it must not end in a slash. Encoding keeps an & or =
  // inside a value from starting another parameter.
  return fmt::format("{}/release?app_id={}&app_channel={}&os={}&arch={}", service, encode(app_id), encode(channel),
                     encode(os), encode(arch));
}

Future<xstd::Result<Release>> request_release(std::shared_ptr<http_client::HttpClient> client, std::string url,
                                              std::string tests_only_http_origin) {
  XCO_TRY(check_update_url(url, tests_only_http_origin));
  XLOG_DEBUG_T("xupdate::xrequest_release", "path={}", url);
  auto request = get_request(url, tests_only_http_origin);
  XCO_TRY(request);
  auto response = co_await client->send(std::move(*request));
  XCO_TRY(response);
  // Read before the status is looked at, so that a refusal can quote what the service answered.
  auto body = co_await http_client::read_to_end(std::move(response->body), kReleaseRecordLimit);
  XCO_TRY(body);
  if (response->status < 200 || response->status > 299) {
    co_return xstd::fail("request release, body={}", quoted_body(*body));
  }
  auto release = parse_release(*body);
  XCO_TRY_CONTEXT(release, "deserialize release, body=" + quoted_body(*body));
  co_return std::move(*release);
}

Future<xstd::Result<ArchiveDigest>> request_update_file(std::shared_ptr<http_client::HttpClient> client,
                                                        Release release, std::uint64_t size, fs::path file,
                                                        std::string tests_only_http_origin) {
  XCO_TRY(check_update_url(release.url, tests_only_http_origin));
  // Created before the request is sent, so a folder that cannot be written to fails without a
  // download.
  auto creating = blocking([file] { return create_file(file); });
  auto created = co_await std::move(creating);
  XCO_TRY(created);
  const std::shared_ptr<File> out = std::move(*created);

  auto request = get_request(release.url, tests_only_http_origin);
  XCO_TRY(request);
  auto response = co_await client->send(std::move(*request));
  XCO_TRY(response);
  if (response->status < 200 || response->status > 299) {
    co_return xstd::fail("Failed to download update file, app_version={}", release.app_version.to_string());
  }
  XLOG_DEBUG_T("xupdate::xrequest_update_file", "update_file_path={}", xstd::debug_quoted(file.string()));

  Sha256 digest;
  std::uint64_t received = 0;
  std::string batch;
  std::array<char, 8192> buffer;
  for (;;) {
    auto count = co_await response->body.read(buffer);
    XCO_TRY(count);
    // Counted before the chunk is hashed or kept: with a size of 10000, reads of 8192 and 1808
    // bytes pass, while a second read of 1809 makes 10001 and fails.
    received += *count;
    // Not a byte more than the record says is written.
    if (received > size) {
      co_return xstd::fail("the update archive is larger than the {} bytes its release record states", size);
    }
    const std::string_view bytes(buffer.data(), *count);
    digest.update(bytes);
    batch.append(bytes);
    // A count of zero is the end of the body and flushes what is left. Otherwise a batch goes out
    // on reaching 1 MiB, which takes 128 full reads; after short reads it can be up to 8191 bytes
    // larger.
    if (*count == 0 || batch.size() >= kWriteBatch) {
      std::string full = std::move(batch);
      // A moved-from string has an unspecified value, so it is cleared before it is filled again.
      batch.clear();
      auto writing = write_batch(out, std::move(full), file);
      auto written = co_await std::move(writing);
      XCO_TRY(written);
    }
    if (*count == 0) break;
  }
  if (received < size) {
    co_return xstd::fail("the update archive is shorter than the {} bytes its release record states", size);
  }
  const ArchiveDigest archive_digest = digest.finish();
  if (release.sha256 && hex(archive_digest) != *release.sha256) co_return xstd::fail("update checksum mismatch");
  co_return archive_digest;
}

}  // namespace xupdate::detail
