#pragma once

// The chat database's schema: 22 migrations, versions 0 to 21, applied in
// order by xdb's runner (xdb/migrate.h). Their statement texts are fixed
// for ever: the database records each one's checksum, and a changed text
// makes every existing database refuse to open.

#include <vector>

#include "xdb/connection.h"
#include "xdb/migration.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

// The migrations, in version order.
std::vector<xdb::Migration> migrations();

// Applies on `connection` the migrations the database has not recorded.
zuda::future::Future<xstd::Result<void>> migrate(xdb::Connection connection);

}  // namespace lomira_ai_chat::chat_db
