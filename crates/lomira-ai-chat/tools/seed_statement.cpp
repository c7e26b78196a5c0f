// Turns the seeded prompt library (data/prompts.json: an array of
// {"name": …, "content": …}) into the C++ source of migration 13's
// statement:
//
//   INSERT INTO "prompts" ("name", "content") VALUES ('<name>', '<content>'), …
//
// with each text between single quotes, its single quotes doubled.
//
//   lomira-seed-statement <prompts.json> <out.cpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace {

// Only the single quote changes here: it's becomes 'it''s'. Backslashes and newlines pass through
// for cpp_escaped to handle afterwards.
std::string sql_literal(std::string_view text) {
  std::string literal = "'";
  for (const char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

// `text` as the body of an ordinary C++ string literal.
std::string cpp_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '"': escaped += "\\\""; break;
      case '\n': escaped += "\\n"; break;
      // Other bytes, tabs and UTF-8 sequences among them, are copied as they are. A carriage
      // return would be too, which is why main rejects it first.
      default: escaped += c;
    }
  }
  return escaped;
}

int fail(const std::string& message) {
  std::cerr << "lomira-seed-statement: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: lomira-seed-statement <prompts.json> <out.cpp>");
  std::ifstream in(argv[1]);
  if (!in) return fail(std::string("cannot read ") + argv[1]);
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an array, so
  // the next check reports it.
  const auto prompts = nlohmann::json::parse(in, nullptr, false);
  if (!prompts.is_array() || prompts.empty()) return fail("the prompts must be a non-empty array");

  // The source is built in memory, so a bad prompt found late in the loop leaves the output path
  // untouched.
  std::ostringstream out;
  // The extern declaration gives the constant external linkage; a namespace-scope const would
  // otherwise be local to its translation unit.
  out << "// Generated from data/prompts.json by tools/seed_statement.cpp: edit those.\n"
         "#include \"chat_db/seed.h\"\n\n"
         "namespace lomira_ai_chat::chat_db::detail {\n\n"
         "extern const std::string_view kInsertPrompts;\n"
         "constinit const std::string_view kInsertPrompts =\n"
         "    \"INSERT INTO \\\"prompts\\\" (\\\"name\\\", \\\"content\\\") VALUES \"\n";
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    const auto& prompt = prompts[i];
    // Two members including both names rules out extra keys. The contains tests must precede the
    // lookups, because operator[] on a const object requires the key to exist.
    if (!prompt.is_object() || prompt.size() != 2 || !prompt.contains("name") || !prompt.contains("content") ||
        !prompt["name"].is_string() || !prompt["content"].is_string()) {
      return fail("prompt " + std::to_string(i + 1) + " must be {\"name\": text, \"content\": text}");
    }
    const auto name = prompt["name"].get<std::string>();
    const auto content = prompt["content"].get<std::string>();
    if (name.empty() || content.empty()) return fail("prompt " + std::to_string(i + 1) + " has an empty text");
    if (name.find('\r') != std::string::npos || content.find('\r') != std::string::npos) {
      return fail("prompt " + std::to_string(i + 1) + " holds a carriage return");
    }
    const std::string row = "(" + sql_literal(name) + ", " + sql_literal(content) + ")";
    // SQL quoting comes first, then C++ escaping: the content say "hi" is written as 'say \"hi\"'.
    // The compiler joins the adjacent literals into one statement, with no comma after the last
    // row.
    out << "    \"" << cpp_escaped(row) << (i + 1 < prompts.size() ? ", " : "") << "\"\n";
  }
  out << "    ;\n\n}  // namespace lomira_ai_chat::chat_db::detail\n";

  std::ofstream file(argv[2]);
  file << out.str();
  // A failed open also ends up here, since writing to an unopened stream leaves it failed.
  if (!file) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
