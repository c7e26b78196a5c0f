#pragma once

// An HTML renderer of events, for the tests: with every extension off it
// writes what CommonMark's reference renderer writes (the HTML of the
// specification's examples); the extensions render in the usual manner of
// GitHub's Markdown (tables, <del>, task list check boxes) and simply for
// the rest.

#include <span>
#include <string>

#include "xmarkdown/event.h"

namespace xmarkdown::testing {

std::string render_html(std::span<const Event> events);

}  // namespace xmarkdown::testing
