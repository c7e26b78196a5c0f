#pragma once

// The title of a fetched page, for the link that content_md writes.

#include "ai/api/content.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::xai_chat::content {

// The text of the first "title" element inside the page's head section (from
// the first "<head" to the first "</head>"), trimmed of white space, with its
// character references still written as they are; the link's URL when the
// page has no such head or no title in it. An empty title stays empty.
xstd::SharedString link_title(const ai::api::Link& link);

}  // namespace lomira_ai_chat::xai_chat::content
