#pragma once

// A byte-pair tokenizer, and the o200k_base vocabulary built into the program.
//
//   const auto& tokenizer = ai::tokenizer::o200k_base();
//   if (tokenizer) label = fmt::format("{} tokens", tokenizer->count(markdown));
//
// Encoding: the vocabulary's special tokens ("<|endoftext|>", …) are found
// first, wherever they stand, and become their own ids. The text between them
// is cut into pieces by the vocabulary's pattern (letters with their leading
// punctuation, runs of up to three digits, runs of white space, …); a piece
// whose bytes are a token whole becomes that token, any other is built up
// from its single bytes by merging, again and again, the adjacent pair whose
// joined bytes have the lowest rank (the leftmost of equal ranks), until no
// pair is a token. Bytes that are not UTF-8 fall in no piece of the pattern
// and are encoded as pieces of their own, so decode(encode(s)) == s for any
// bytes.
//
// A Tokenizer is immutable: copies share the vocabulary, and any thread may
// use one.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.h"

namespace ai::tokenizer {

using Token = std::uint32_t;

namespace detail {
struct Vocabulary;
}

class Tokenizer {
 public:
  // A vocabulary table as the build writes it (tools/o200k_table.cpp), or an
  // error saying what is wrong with it. The bytes must outlive the tokenizer.
  static xstd::Result<Tokenizer> from_table(std::span<const std::uint8_t> table);

  std::vector<Token> encode(std::string_view text) const;
  // The size of encode(text), without keeping the tokens.
  std::size_t count(std::string_view text) const;
  // The bytes of the tokens, one after another; an error naming the first
  // token that is not in the vocabulary.
  xstd::Result<std::string> decode(std::span<const Token> tokens) const;

 private:
  explicit Tokenizer(std::shared_ptr<const detail::Vocabulary> vocabulary) : vocabulary_(std::move(vocabulary)) {}

  std::shared_ptr<const detail::Vocabulary> vocabulary_;
};

// The o200k_base vocabulary, decoded from the program's table on first use
// (from any thread) and kept for the life of the process.
const xstd::Result<Tokenizer>& o200k_base();

}  // namespace ai::tokenizer
