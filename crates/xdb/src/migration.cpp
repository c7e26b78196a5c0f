/*
 * Builds migrations, each carrying the SHA-384 digest of its exact SQL text, so that migrate() can
 * tell an edited one from the one it recorded; even a changed space gives another digest.
 */
#include "xdb/migration.h"

#include <openssl/evp.h>

#include <utility>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"

namespace xdb {

Checksum sha384(std::string_view text) {
  Checksum digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha384(), nullptr) != 1 ||
      size != digest.size()) {
    xlog::fatal("SHA-384 is not available");
  }
  return digest;
}

Migration migration(std::int64_t version, std::string description, std::string sql) {
  XLOG_DEBUG_T("xdb::migration", "version={}, description={}, sql={}", version, xstd::debug_quoted(description),
               xstd::debug_quoted(sql));
  // Taken before the text is moved into the result below.
  const Checksum checksum = sha384(sql);
  return Migration{
      .version = version, .description = std::move(description), .sql = std::move(sql), .checksum = checksum};
}

}  // namespace xdb
