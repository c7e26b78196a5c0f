#pragma once

// A seeded corpus in the style of model replies, for the tests and the
// benchmarks: headings, paragraphs with emphasis, inline code, links and
// bare URLs, bullet and numbered lists (nested, some loose, some tasks),
// code fences, tables, block quotes and alerts, rules, footnotes, math and
// typographic quotes. The same seed and size give the same text.

#include <cstddef>
#include <cstdint>
#include <string>

namespace xmarkdown::testing {

std::string chat_corpus(std::uint32_t seed, std::size_t bytes);

}  // namespace xmarkdown::testing
