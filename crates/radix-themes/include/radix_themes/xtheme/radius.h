#pragma once

// The radix theme's corner-radius setting is the shared one
// (xsystem/xtheme/radius.h), which behaviour-only components carry too.

#include "xsystem/xtheme/radius.h"

namespace radix_themes::xtheme {

using Radius = xsystem::xtheme::Radius;

}  // namespace radix_themes::xtheme
