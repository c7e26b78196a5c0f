#pragma once

// What a remote file download may be sent to: http and https only, and
// never from https to plain http.

#include <string_view>

#include "http_client/uri.h"
#include "xstd/error.h"

namespace xfile::detail {

// "http" or "https", in any case.
bool is_web_scheme(std::string_view scheme);

// The RedirectCheck of downloads.
xstd::Result<void> check_web_redirect(const http_client::Uri& from, const http_client::Uri& to);

}  // namespace xfile::detail
