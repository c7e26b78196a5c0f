#pragma once

// Forward declarations of xregex's types, for headers that only name them.

namespace xregex {

struct CompileOptions;  // how a pattern is compiled: the match limit
class Regex;            // a compiled pattern, shared by its copies
class Match;            // where one search matched, with its groups

}  // namespace xregex
