/*
 * Hands the wait to the parker, bounded by the deadline.
 */
#include "zuda/executor/dispatcher.h"

#include "zuda/future/parker.h"

namespace zuda::executor {

bool PlatformDispatcher::park(future::Parker& parker, Instant deadline) { return parker.park_until(deadline); }

}  // namespace zuda::executor
