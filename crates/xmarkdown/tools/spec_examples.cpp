// Extracts the examples of the CommonMark specification (the fetched
// spec.txt) into a C++ source for the tests: each example opens with a line
// of 32 backticks and " example", gives its Markdown, a line holding one
// ".", its HTML, and closes with 32 backticks; nothing after the line
// "<!-- END TESTS -->" counts. "→" stands for a tab in both texts. The
// section of an example is the last heading above it. The whole text is
// kept too, for the benchmarks.
//
//   xmarkdown-spec-examples <spec.txt> <out.cpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cpp_literal.h"

namespace {

struct Example {
  int number;
  std::string section;
  std::string markdown;
  std::string html;
};

std::string with_tabs(std::string_view text) {
  static constexpr std::string_view kArrow = "\xE2\x86\x92";
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(kArrow)) {
      out += '\t';
      at += kArrow.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: xmarkdown-spec-examples <spec.txt> <out.cpp>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "xmarkdown-spec-examples: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();

  const std::string fence(32, '`');
  enum class State { Outside, Markdown, Html } state = State::Outside;
  std::vector<Example> examples;
  std::string section;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (state == State::Outside) {
      if (line == "<!-- END TESTS -->") break;
      if (line == fence + " example") {
        examples.push_back({static_cast<int>(examples.size()) + 1, section, "", ""});
        state = State::Markdown;
      } else if (line.starts_with('#')) {
        const auto title = line.find_first_not_of("# ");
        if (title != std::string::npos) section = line.substr(title);
      }
    } else if (state == State::Markdown) {
      if (line == ".")
        state = State::Html;
      else
        examples.back().markdown += line + "\n";
    } else if (line == fence) {
      state = State::Outside;
    } else {
      examples.back().html += line + "\n";
    }
  }

  std::ostringstream out;
  out << "// Generated from spec.txt by tools/spec_examples.cpp: " << examples.size() << " examples.\n"
      << "#include \"xmarkdown/testing/spec_examples.h\"\n\n"
      << "namespace xmarkdown::testing {\nnamespace {\n\n"
      << "constexpr SpecExample kExamples[] = {\n";
  for (const Example& example : examples) {
    out << "    {" << example.number << ", ";
    xmarkdown_tools::write_cpp_literal(out, example.section);
    out << ",\n     ";
    xmarkdown_tools::write_cpp_literal(out, with_tabs(example.markdown));
    out << ",\n     ";
    xmarkdown_tools::write_cpp_literal(out, with_tabs(example.html));
    out << "},\n";
  }
  out << "};\n\nconstexpr char kSpecText[] =\n    ";
  xmarkdown_tools::write_cpp_literal(out, text);
  out << ";\n\n}  // namespace\n\n"
      << "std::span<const SpecExample> spec_examples() { return kExamples; }\n\n"
      << "std::string_view spec_text() { return {kSpecText, sizeof kSpecText - 1}; }\n\n"
      << "}  // namespace xmarkdown::testing\n";
  std::ofstream file(argv[2]);
  file << out.str();
  if (!file) {
    std::cerr << "xmarkdown-spec-examples: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
