#pragma once

// The one check every platform's open_url makes before it hands a link to
// the system: links come from model output and pasted text, and the system's
// opener would start whatever handles a scheme (a file, a script, an
// argument that looks like an option).

#include <optional>
#include <string>
#include <string_view>

namespace zuda::platform {

// The link to hand to the system for `url`, or none when it may not be
// opened. Only an http or https link with a host, or a mailto link with an
// address, opens; never one with a control character or white space. A
// mailto link loses its "attach" and "attachment" fields (in any case,
// percent-encoded or not), which several mail clients obey by attaching the
// file they name; its other fields stay as they are. A refusal is logged as
// a warning, without the link's query and fragment (which may carry a key).
std::optional<std::string> openable_url(std::string_view url);

}  // namespace zuda::platform
