#include "zuda/util/stack_thread.h"

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "xlog/fatal.h"

namespace zuda::util {

namespace {

struct StackBounds {
  std::uintptr_t bottom = 0;
  std::size_t size = 0;
};

// The calling thread's stack, asked once per thread: for the main thread
// the system reads it from /proc/self/maps, far too slow for every layout.
const std::optional<StackBounds>& stack_bounds() {
  thread_local const std::optional<StackBounds> bounds = []() -> std::optional<StackBounds> {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::nullopt;
    void* lowest = nullptr;
    std::size_t size = 0;
    const int got = pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    if (got != 0 || lowest == nullptr) return std::nullopt;
    return StackBounds{reinterpret_cast<std::uintptr_t>(lowest), size};
  }();
  return bounds;
}

}  // namespace

std::optional<std::size_t> remaining_stack() {
  const std::optional<StackBounds>& bounds = stack_bounds();
  if (!bounds) return std::nullopt;
  // The stack grows down from bottom + size; a local marks how far it has.
  const char here = 0;
  const auto position = reinterpret_cast<std::uintptr_t>(&here);
  if (position < bounds->bottom || position > bounds->bottom + bounds->size) return std::nullopt;
  return position - bounds->bottom;
}

}  // namespace zuda::util

namespace zuda::util::detail {
namespace {

struct ThreadStart {
  void (*body)(void*);
  void* context;
};

void* start_thread(void* start) {
  const ThreadStart& thread = *static_cast<const ThreadStart*>(start);
  thread.body(thread.context);
  return nullptr;
}

void check(int error, const char* what) {
  if (error != 0) xlog::fatal(std::string(what) + ": " + std::strerror(error));
}

}  // namespace

void run_on_thread_with_stack(std::size_t stack_size, void (*body)(void*), void* context) {
  pthread_attr_t attributes;
  check(pthread_attr_init(&attributes), "cannot prepare a thread");
  check(pthread_attr_setstacksize(&attributes, stack_size), "cannot give a thread its stack size");
  ThreadStart start{body, context};
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, &start_thread, &start);
  pthread_attr_destroy(&attributes);
  check(created, "cannot start a thread");
  check(pthread_join(thread, nullptr), "cannot join a thread");
}

}  // namespace zuda::util::detail
