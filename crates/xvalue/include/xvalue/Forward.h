#pragma once

// Forward declarations of the typed values of table cells, for headers that
// only name them.

namespace xvalue {

struct Uuid;  // a 128-bit identifier

}  // namespace xvalue
