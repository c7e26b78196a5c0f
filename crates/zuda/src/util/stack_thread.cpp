#include "zuda/util/stack_thread.h"

#include <pthread.h>

#include <cstring>
#include <string>

#include "xlog/fatal.h"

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
