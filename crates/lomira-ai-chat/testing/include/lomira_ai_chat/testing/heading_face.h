#pragma once

// The test platform's text system knows a family only once it is given a
// font file naming it, so a page whose headings are set in the program's
// serif face lays them out there as it does in the program only after
// this has registered that family.

#include "zuda/Forward.h"

namespace lomira_ai_chat::testing {

void add_heading_face(zuda::App& app);

}  // namespace lomira_ai_chat::testing
