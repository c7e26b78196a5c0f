/*
 * Builds random Markdown by appending whole blocks to one string until the requested size is
 * reached. Each block picks one of a dozen shapes and fills it with sentences of words drawn from
 * a fixed list, some wrapped in inline markup. All choices draw on a single generator seeded by
 * the caller, so the order of draws is part of the result: one draw more or less changes the text
 * after it.
 */
#include "xmarkdown/testing/chat_corpus.h"

#include <fmt/format.h>

#include <array>
#include <random>
#include <string_view>

namespace xmarkdown::testing {

namespace {

constexpr std::array<std::string_view, 24> kWords = {
    "the",    "parser", "reads",  "a",       "reply", "while", "it",       "streams", "and",     "keeps",   "every",
    "range",  "of",     "source", "text",    "that",  "rich",  "layout",   "needs",   "quickly", "without", "lag",
    "model",  "tokens"};

class Writer {
 public:
  // The seed is the only input to the random choices; a Writer serves one run, since run() moves
  // the output away.
  explicit Writer(std::uint32_t seed) : random_(seed) {}

  // The size is a lower bound: the last block is never cut, so the text may run past it. For 0
  // bytes the result is empty.
  std::string run(std::size_t bytes) {
    while (out_.size() < bytes) block();
    return std::move(out_);
  }

 private:
  // Uniform in 0..n-1. n must be at least 1, as n - 1 would wrap around at 0.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  // chance(30) holds for the draws 0 to 29 out of 0 to 99.
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

  // The result holds no line ending and no "|", which lets headings, list items and table cells
  // use it without breaking their line or row.
  std::string sentence(std::size_t words) {
    std::string s;
    for (std::size_t i = 0; i < words; ++i) {
      if (i) s += ' ';
      std::string word(kWords[pick(kWords.size())]);
      // Most words are plain, as in a model's replies; one in six or so
      // carries some markup.
      switch (pick(72)) {
        case 0: word = "**" + word + "**"; break;
        case 1: word = "*" + word + "*"; break;
        case 2: word = "`" + word + "()`"; break;
        case 3: word = "[" + word + "](https://example.com/" + word + ")"; break;
        case 4: word = "https://docs.example.org/" + word + "/"; break;
        case 5: word = "don't"; break;
        case 6: word = "\"" + word + "\""; break;
        case 7: word = "$x^" + std::to_string(pick(9)) + "$"; break;
        case 8: word = "~~" + word + "~~"; break;
        case 9: word += " --"; break;
        case 10: word = "&amp;"; break;
        // Labels run from 1 to 3, the same range block() gives to footnote definitions, so
        // references and definitions can meet.
        case 11: word += "[^" + std::to_string(pick(3) + 1) + "]"; break;
        default: break;
      }
      s += word;
    }
    // Only the first byte is raised: "the" becomes "The", while a sentence opening with markup
    // such as "**the**" stays as it is.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + (chance(10) ? "..." : ".");
  }

  std::string paragraph_text() {
    std::string s;
    const std::size_t sentences = 1 + pick(4);
    // A newline between two sentences, at one chance in five, gives a soft break inside the
    // paragraph.
    for (std::size_t i = 0; i < sentences; ++i) s += (i ? (chance(20) ? "\n" : " ") : "") + sentence(4 + pick(14));
    return s;
  }

  void block() {
    switch (pick(12)) {
      case 0: out_ += std::string(1 + pick(3), '#') + " " + sentence(2 + pick(4)) + "\n\n"; break;
      case 1:
      case 2: list(0); break;
      case 3: code(); break;
      case 4: table(); break;
      case 5:
        out_ += chance(30) ? "> [!NOTE]\n" : "";
        out_ += "> " + sentence(6 + pick(10)) + "\n> " + sentence(5) + "\n\n";
        break;
      // The blank line that ends the block before keeps "---" from turning that block's last line
      // into a setext heading.
      case 6: out_ += chance(50) ? "---\n\n" : "$$\\sum_{i=1}^n i$$\n\n"; break;
      case 7: out_ += fmt::format("[^{}]: {}\n\n", pick(3) + 1, sentence(6)); break;
      // Draws 8 to 11 land here, so a third of the blocks are plain paragraphs.
      default: out_ += paragraph_text() + "\n\n"; break;
    }
  }

  void list(int depth) {
    const bool ordered = chance(40);
    const bool loose = chance(20);
    const bool tasks = !ordered && chance(15);
    const std::size_t items = 2 + pick(5);
    const std::string indent(static_cast<std::size_t>(depth) * (ordered ? 3 : 2), ' ');
    for (std::size_t i = 0; i < items; ++i) {
      out_ += indent + (ordered ? std::to_string(i + 1) + ". " : "- ");
      if (tasks) out_ += chance(50) ? "[x] " : "[ ] ";
      out_ += sentence(3 + pick(12)) + "\n";
      // Nested lists stop at depth 2, three levels in all, which bounds the recursion.
      if (depth < 2 && chance(15)) list(depth + 1);
      if (loose) out_ += "\n";
    }
    // Only the outermost list writes the closing blank line; a nested one would otherwise make its
    // parent loose.
    if (depth == 0) out_ += "\n";
  }

  void code() {
    static constexpr std::array<std::string_view, 4> kLanguages = {"rust", "python", "cpp", ""};
    out_ += fmt::format("```{}\n", kLanguages[pick(kLanguages.size())]);
    const std::size_t lines = 2 + pick(12);
    for (std::size_t i = 0; i < lines; ++i)
      out_ += fmt::format("{}let {} = compute({}); // {}\n", std::string(pick(3) * 4, ' '), kWords[pick(kWords.size())],
                          pick(100), kWords[pick(kWords.size())]);
    out_ += "```\n\n";
  }

  void table() {
    const std::size_t columns = 2 + pick(3);
    const std::size_t rows = 1 + pick(5);
    std::string head = "|", rule = "|";
    for (std::size_t c = 0; c < columns; ++c) {
      head += " " + std::string(kWords[pick(kWords.size())]) + " |";
      // One delimiter cell per header cell: the two rows must agree in number for the table to be
      // recognised.
      rule += std::array<std::string_view, 4>{" --- |", " :-- |", " :-: |", " --: |"}[pick(4)];
    }
    out_ += head + "\n" + rule + "\n";
    for (std::size_t r = 0; r < rows; ++r) {
      std::string row = "|";
      for (std::size_t c = 0; c < columns; ++c) row += " " + sentence(1 + pick(3)) + " |";
      out_ += row + "\n";
    }
    out_ += "\n";
  }

  std::mt19937 random_;
  std::string out_;
};

}  // namespace

std::string chat_corpus(std::uint32_t seed, std::size_t bytes) { return Writer(seed).run(bytes); }

}  // namespace xmarkdown::testing
