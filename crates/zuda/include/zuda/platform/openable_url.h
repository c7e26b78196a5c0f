#pragma once

// The one check every platform's open_url makes before it hands a link to
// the system: links come from model output and pasted text, and the system's
// opener would start whatever handles a scheme (a file, a script, an
// argument that looks like an option).

#include <string_view>

namespace zuda::platform {

// Whether `url` may be opened: an http or https link with a host, or a mailto
// link with an address; never with a control character or white space. A
// refusal is logged as a warning, without the link's query and fragment
// (which may carry a key).
bool openable_url(std::string_view url);

}  // namespace zuda::platform
