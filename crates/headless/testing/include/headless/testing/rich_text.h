#pragma once

// Documents and laid-out documents for the rich text tests and benchmarks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/rich_text/rich_text_layout.h"

namespace headless::testing {

// Documents with what the chat corpus (xmarkdown/testing/chat_corpus.h)
// lacks: embedded HTML as the application writes it and as models do, code
// inside lists and quotes, unterminated fences, typographic punctuation,
// entities and escapes, links whose text is not one piece, images with
// descriptions, multi-byte text at block ends.
const std::vector<std::string_view>& rich_text_fixtures();

// The chat corpus of `seed`, about `bytes` long, with the fixtures between
// its blocks, one fixture every `bytes / fixture count` bytes.
std::string rich_text_corpus(std::uint32_t seed, std::size_t bytes);

// Rust as a model writes it into a reply's code block, about `bytes` long
// and ending on a whole line: items of several kinds (structs and their
// impls, enums matched on, traits, free and async functions with closures,
// loops and error handling, a test module), with doc and line comments,
// escaped and raw strings, lifetimes and generics; the kinds, names and
// literals vary with `seed`, so that two seeds give different code.
std::string rust_source(std::uint32_t seed, std::size_t bytes);

// A document laid out the way a rich text lays it out: one span per block
// of text (a code block's span holds its code), spans stacked from y = 100
// with 10 px between them, characters 10 px wide and lines 20 px tall (the
// fake text system of zuda's tests), links noted as they come.
struct LaidOutRichText {
  static constexpr float kCharWidth = 10;
  static constexpr float kLineHeight = 20;
  static constexpr float kTop = 100;
  static constexpr float kGap = 10;

  std::string markdown;
  std::vector<std::string> span_texts;
  rich_text::RichTextLayout layout;

  // The middle of character `column` of line `row` of span `span`.
  geometry::Point<geometry::Pixels> point(std::size_t span, std::size_t column, std::size_t row = 0) const;
  // The rich offset of the span's first byte.
  std::size_t span_start(std::size_t span) const;
};

LaidOutRichText lay_out_rich_text(std::string_view markdown);

}  // namespace headless::testing
