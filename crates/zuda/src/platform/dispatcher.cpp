/*
 * Implements parking by handing the deadline straight to the parker's park_until.
 */
#include "zuda/platform/dispatcher.h"

#include "zuda/future/parker.h"

namespace zuda::platform {

bool PlatformDispatcher::park(future::Parker& parker, Instant deadline) { return parker.park_until(deadline); }

}  // namespace zuda::platform
