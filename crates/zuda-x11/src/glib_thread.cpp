#include "glib_thread.h"

#include <glib.h>
#include <pthread.h>

#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace zuda_x11 {
namespace {

using Work = std::move_only_function<void()>;

// Work crosses to the thread through the context's queue, whose locking
// ThreadSanitizer cannot see (GLib is not built with it): without telling
// it, everything written before a post and read by the work would look
// like a race. The work item's address names the handoff.
void handing_over(Work* work) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(work);
#else
  (void)work;
#endif
}

Work* taken_over(gpointer data) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(data);
#endif
  return static_cast<Work*>(data);
}

gboolean run_work(gpointer data) {
  (*taken_over(data))();
  return G_SOURCE_REMOVE;
}

// On the thread once the work ran, or on whichever thread drops the context
// with the work unrun.
void drop_work(gpointer data) { std::unique_ptr<Work>(taken_over(data)); }

}  // namespace

GLibThread::GLibThread(std::string name) : context_(g_main_context_new()) {
  GMainLoop* loop = g_main_loop_new(context_, FALSE);
  thread_ = std::jthread([context = context_, loop, name = std::move(name)] {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    // What the last work left to the context, such as the clean-up GDBus
    // schedules for a signal subscription just removed, runs before the
    // thread ends; nothing would run it later.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_loop_unref(loop);
  });
  // The loop ends through work of its own, after the work posted before it.
  quit_ = [loop] { g_main_loop_quit(loop); };
}

GLibThread::~GLibThread() {
  post(std::move(quit_));
  thread_.join();
  // Work posted after the end is dropped here, unrun.
  g_main_context_unref(context_);
}

void GLibThread::post(std::move_only_function<void()> work) {
  // An idle source, never a direct call: work posted from the thread itself
  // runs after the work in hand too.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  Work* handed = std::make_unique<Work>(std::move(work)).release();
  handing_over(handed);
  g_source_set_callback(source, &run_work, handed, &drop_work);
  g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace zuda_x11
