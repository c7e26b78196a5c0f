#pragma once

// The target of a request is the checked URI of xstd; the framework parses
// image addresses with the same type.

#include "xstd/uri.h"

namespace http_client {

using Uri = xstd::Uri;

}  // namespace http_client
