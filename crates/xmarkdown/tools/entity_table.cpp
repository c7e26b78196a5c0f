// Turns the HTML5 named character references (the fetched entities.json: an
// object from each name, without "&" and ";", to its characters) into the
// C++ table the parser searches:
//
//   {"AElig", "\303\206"},
//
// sorted by name in byte order.
//
//   xmarkdown-entity-table <entities.json> <out.inc>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cpp_literal.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: xmarkdown-entity-table <entities.json> <out.inc>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "xmarkdown-entity-table: cannot read " << argv[1] << "\n";
    return 1;
  }
  const auto json = nlohmann::json::parse(in);
  std::map<std::string, std::string> entities;  // byte order
  for (const auto& [name, characters] : json.items()) entities.emplace(name, characters.get<std::string>());

  std::ostringstream out;
  out << "// Generated from entities.json by tools/entity_table.cpp: " << entities.size()
      << " named character references.\n";
  for (const auto& [name, characters] : entities) {
    out << "{";
    xmarkdown_tools::write_cpp_literal(out, name);
    out << ", ";
    xmarkdown_tools::write_cpp_literal(out, characters);
    out << "},\n";
  }
  std::ofstream file(argv[2]);
  file << out.str();
  if (!file) {
    std::cerr << "xmarkdown-entity-table: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
