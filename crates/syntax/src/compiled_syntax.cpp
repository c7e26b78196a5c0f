/*
 * Wraps the compiling of a named syntax in a future.
 */
#include "syntax/compiled_syntax.h"

#include <utility>

#include "syntax/language_table.h"

namespace syntax {

namespace {

// By value, so the coroutine frame owns the name the view reads.
zuda::future::Future<bool> compile(xstd::SharedString name) { co_return compile_syntax(name.view()); }

}  // namespace

zuda::future::Future<bool> CompiledSyntax::load(Source name, zuda::app::App&) { return compile(std::move(name)); }

}  // namespace syntax
