#pragma once

// Forward declarations of the database layer's types, for headers that only
// name them.

#include <cstdint>

namespace xdb {

enum class StorageClass : std::uint8_t;  // what SQLite stored in one column
class Value;                             // one column's value, as SQLite stored it
class Row;                               // one result row: shared column names and its values
class Statement;                         // SQL text and the values bound to it
struct Migration;                        // one numbered step of a database's schema
class Queries;                           // what runs statements: a connection or a transaction
class Connection;                        // one SQLite connection on a thread of its own
class Transaction;                       // an open transaction on one connection
struct ConnectOptions;                   // how a connection is opened
struct PoolOptions;                      // a pool's size and time limits
class Pool;                              // connections shared by the program's tasks
class Clock;                             // the time a pool waits by; a test clock replaces it

}  // namespace xdb
