#pragma once

// Parsers and query cursors, pooled process-wide. A Parser or QueryCursor
// handle takes the most recently returned object from its pool (or makes one
// when the pool is empty), resets it, and gives it back when dropped. Pools
// are never trimmed: each holds as many objects as were ever in use at the
// same time. The pool's mutex is held only to take or return one object, so
// handles can be taken and used on any thread.

#include <cstddef>
#include <cstdint>

#include <tree_sitter/api.h>

namespace syntax::detail {

// A handle on one pooled object of the runtime: a TSParser or a TSQueryCursor.
//   Parser       "parser included ranges should be reset" stops the program
//                when the runtime cannot reset a reused parser;
//   QueryCursor  over every byte and point, at most 64 matches in progress.
template <typename T>
class Pooled {
 public:
  Pooled();
  ~Pooled();
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;

  T* get() const { return object_; }

 private:
  T* object_;
};

template <>
Pooled<TSParser>::Pooled();
template <>
Pooled<TSParser>::~Pooled();
template <>
Pooled<TSQueryCursor>::Pooled();
template <>
Pooled<TSQueryCursor>::~Pooled();

using Parser = Pooled<TSParser>;
using QueryCursor = Pooled<TSQueryCursor>;

inline constexpr std::uint32_t kQueryMatchLimit = 64;

// How many idle objects each pool holds now.
std::size_t idle_parser_count();
std::size_t idle_query_cursor_count();

}  // namespace syntax::detail
