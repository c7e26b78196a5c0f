#pragma once

// Appends a text to an IncrementalParser in pieces and checks, after every
// append, that its events are exactly the full parse of the text so far and
// that no final event has changed since it became final, nor any event the
// append says it left unchanged (events are compared in their debug form:
// the views of events taken before an append are not to be read after it).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xmarkdown/options.h"

namespace xmarkdown::testing {

// Cuts the text at `cuts` (ascending offsets); returns a description of the
// first difference, or none.
std::optional<std::string> incremental_difference(std::string_view text, const std::vector<std::size_t>& cuts,
                                                  const Options& options);

// Every character boundary inside the text.
std::vector<std::size_t> every_boundary(std::string_view text);

}  // namespace xmarkdown::testing
