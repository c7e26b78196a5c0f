#pragma once

// The steps of the check loop, apart for the tests that drive them.

#include "xstd/error.h"
#include "xupdate/update_manager.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"

namespace xupdate::detail {

// One tick of the loop: starts a check of `kind` unless one is running.
void tick(zuda::App& app, const UpdateManager& manager, UpdateCheck kind);

// One check, start to end (see update_manager.h).
zuda::future::Future<xstd::Result<void>> update(zuda::WeakApp app, UpdateManager manager);

}  // namespace xupdate::detail
