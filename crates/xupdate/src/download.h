#pragma once

// The network steps of an update check, run on the async runtime: the
// release query and the archive download. Both speak only https, except to
// the one plain-http origin an UpdateOptions admits for the local test
// server, and follow redirects only under the same rule. Neither reads more
// than it must: the release record up to kReleaseRecordLimit, the archive up
// to the size its record states.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "http_client/http_client.h"
#include "xupdate/release.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xupdate::detail {

inline constexpr http_client::BodyLimit kReleaseRecordLimit{16 * 1024, "the release record"};

// An archive's SHA-256 digest: what the release key signs.
using ArchiveDigest = std::array<unsigned char, 32>;

// Refuses a URL that is neither https nor of exactly `tests_only_http_origin`
// ("http://host:port"; empty admits none).
xstd::Result<void> check_update_url(std::string_view url, std::string_view tests_only_http_origin);

// "<service>/release?app_id=…&app_channel=…&os=…&arch=…", the values
// percent-encoded.
std::string release_query_url(std::string_view service, std::string_view app_id, std::string_view channel,
                              std::string_view os, std::string_view arch);

zuda::future::Future<xstd::Result<Release>> request_release(std::shared_ptr<http_client::HttpClient> client,
                                                            std::string url, std::string tests_only_http_origin);

// Downloads the release's archive into `file` (created here, 0600), through
// an 8 KiB buffer: exactly `size` bytes, the size the release states, and
// matching its "sha256" when it names one. Yields the archive's digest.
zuda::future::Future<xstd::Result<ArchiveDigest>> request_update_file(std::shared_ptr<http_client::HttpClient> client,
                                                                      Release release, std::uint64_t size,
                                                                      std::filesystem::path file,
                                                                      std::string tests_only_http_origin);

}  // namespace xupdate::detail
