#pragma once

// CompiledSyntax: a language's highlight query compiled on the background
// executor, as an asset (zuda/asset/asset.h), for a frame that must not wait
// the tens of milliseconds the first block of a language would take: the
// frame asks through Window::use_asset and shows the block plain while the
// load runs (headless/code_block/code_block.h). The query is compiled
// once per process whatever the asset cache keeps (syntax/language_table.h);
// the output says whether it compiled, and a query that does not is logged
// as its compile ends, the language then highlighting nothing.
//
// The compiled query is only read once made: the cursors that run it, each
// used by one thread at a time, come from the pools (syntax/syntax_manager.h).

#include <functional>

#include "xstd/fx_hash.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/future/future.h"

namespace syntax {

struct CompiledSyntax {
  using Source = xstd::SharedString;  // the language's name, as find_syntax takes it
  using SourceHash = xstd::TextHash;
  using SourceEqual = std::equal_to<>;
  using Output = bool;

  static zuda::future::Future<bool> load(Source name, zuda::app::App& app);
};

}  // namespace syntax
