#pragma once

// Events in GoogleTest's messages in their debug form (found by argument-
// dependent lookup, so it lives in the events' namespace).

#include <ostream>

#include "xmarkdown/event.h"

namespace xmarkdown {

inline void PrintTo(const Event& event, std::ostream* out) { *out << debug_form(event); }

}  // namespace xmarkdown
