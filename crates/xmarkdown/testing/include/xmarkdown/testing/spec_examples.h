#pragma once

// The examples of the CommonMark specification (the fetched spec.txt, taken
// apart at build time), and the whole text of the specification.

#include <span>
#include <string_view>

namespace xmarkdown::testing {

struct SpecExample {
  int number;  // from 1, in the specification's order
  std::string_view section;
  std::string_view markdown;
  std::string_view html;
};

std::span<const SpecExample> spec_examples();
std::string_view spec_text();

}  // namespace xmarkdown::testing
