#pragma once

// A statement to run: one SQL text with `?` placeholders and the values bound
// to them, in order. Values never become part of the text, so text that
// comes from outside cannot change what a statement does:
//
//   auto renamed = xdb::Statement(R"(UPDATE "prompts" SET "name" = ? WHERE "prompts"."id" = ?)")
//                      .bind(name)
//                      .bind(id);
//
// The SQL text is what the statement log shows; bound values are never logged.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "xdb/value.h"

namespace xdb {

class Statement {
 public:
  explicit Statement(std::string sql) : sql_(std::move(sql)) {}

  // Binds the next placeholder.
  Statement bind(Value value) && {
    bind_(std::move(value));
    return std::move(*this);
  }
  Statement& bind_(Value value) {
    values_.push_back(std::move(value));
    return *this;
  }

  const std::string& sql() const { return sql_; }
  std::span<const Value> values() const { return values_; }

 private:
  std::string sql_;
  std::vector<Value> values_;
};

}  // namespace xdb
