#pragma once

// Forward declarations of the async runtime's types, for headers that only
// name them.

#include <type_traits>

namespace xruntime {

class Runtime;         // owns the worker threads and the reactor; an application global
class Handle;          // a copyable way to a runtime: spawn, sleep, watch descriptors
template <typename T>
class JoinHandle;      // awaits a runtime task's output; dropping it detaches the task
class Sleep;           // a runtime timer
class IoWatch;         // readiness of one descriptor, reported by the reactor
template <typename T>
class Channel;         // many senders, one awaiting receiver
template <typename T>
  requires(!std::is_void_v<T>)
class Oneshot;         // one value from one sender to one awaiting receiver

}  // namespace xruntime
