#pragma once

// One schema migration: a version, a description and one SQL statement,
// identified by the SHA-384 checksum of the statement's UTF-8 text, so a
// database can tell when the statement it applied has changed since.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xdb {

using Checksum = std::array<std::uint8_t, 48>;

struct Migration {
  std::int64_t version = 0;
  std::string description;
  std::string sql;
  Checksum checksum{};
};

// The SHA-384 digest of `text`.
Checksum sha384(std::string_view text);

// The migration with its checksum. Logs at debug level (target
// "xdb::migration") its version, and its description and SQL quoted.
Migration migration(std::int64_t version, std::string description, std::string sql);

}  // namespace xdb
