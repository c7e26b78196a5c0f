#include "prompt.h"

#include <string_view>
#include <utility>

#include "glib_handles.h"

namespace zuda_secret::detail {
namespace {

constexpr const char* kPromptInterface = "org.freedesktop.Secret.Prompt";
// The path that names no object: a prompt's where the service needs none.
constexpr std::string_view kNoObject = "/";

std::vector<std::string> paths_in(GVariant* objects) {
  std::vector<std::string> paths;
  GVariantIter at;
  const gchar* path = nullptr;
  g_variant_iter_init(&at, objects);
  while (g_variant_iter_next(&at, "&o", &path)) paths.emplace_back(path);
  return paths;
}

// What the prompt's Completed signal said, delivered on the waiting thread's
// own context: the call's result unless the user dismissed the prompt.
struct Completion {
  bool completed = false;
  GVariantPtr result;
};

void on_completed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                  gpointer data) {
  auto& completion = *static_cast<Completion*>(data);
  if (completion.completed || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)"))) return;
  gboolean dismissed = FALSE;
  GVariant* result = nullptr;
  g_variant_get(parameters, "(bv)", &dismissed, &result);
  completion.completed = true;
  completion.result.reset(result);
  if (dismissed) completion.result.reset();
}

// Shows the prompt at `prompt` (of the service that `service_owner`, its
// unique name, serves: signals come from it) and waits for its completion or the
// cancellation, on a context of this call's own.
Completion wait_for_prompt(GDBusConnection* bus, const char* service_name, const char* service_owner,
                           const char* prompt, GCancellable* cancellable, GError** error,
                           std::chrono::milliseconds dismiss_bound) {
  Completion completion;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  // Subscribed before the prompt is shown, so that no completion is missed.
  const guint subscription =
      g_dbus_connection_signal_subscribe(bus, service_owner, kPromptInterface, "Completed", prompt, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_completed, &completion, nullptr);
  GSource* cancelled = g_cancellable_source_new(cancellable);
  g_source_set_callback(
      cancelled, G_SOURCE_FUNC(+[](GCancellable*, gpointer) -> gboolean { return G_SOURCE_REMOVE; }), nullptr,
      nullptr);
  g_source_attach(cancelled, context);

  GVariantPtr shown(g_dbus_connection_call_sync(bus, service_name, prompt, kPromptInterface, "Prompt",
                                                g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                                                cancellable, error));
  if (shown) {
    while (!completion.completed && !g_cancellable_is_cancelled(cancellable)) g_main_context_iteration(context, TRUE);
    if (!completion.completed) {
      g_cancellable_set_error_if_cancelled(cancellable, error);
      // The prompt goes with the wait; its reply matters little.
      GVariantPtr dismissed(g_dbus_connection_call_sync(
          bus, service_name, prompt, kPromptInterface, "Dismiss", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
          static_cast<gint>(dismiss_bound.count()), nullptr, nullptr));
    }
  }
  g_source_destroy(cancelled);
  g_source_unref(cancelled);
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_main_context_pop_thread_default(context);
  // Whatever the unsubscribed signal left queued goes with the context.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_unref(context);
  return completion;
}

// Shows the service's prompt at `prompt` and waits for it; the result of the
// call that asked for it, null when the user dismissed it or when it failed.
GVariantPtr prompt_user(::SecretService* service, const char* prompt, GCancellable* cancellable, GError** error,
                        std::chrono::milliseconds dismiss_bound) {
  GDBusProxy* proxy = G_DBUS_PROXY(service);
  const GCharPtr owner(g_dbus_proxy_get_name_owner(proxy));
  Completion completion = wait_for_prompt(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                                          owner.get(), prompt, cancellable, error, dismiss_bound);
  return std::move(completion.result);
}

}  // namespace

std::vector<std::string> unlock(::SecretService* service, const std::vector<std::string>& paths,
                                GCancellable* cancellable, GError** error, std::chrono::milliseconds dismiss_bound) {
  std::vector<const gchar*> objects;
  for (const std::string& path : paths) objects.push_back(path.c_str());
  GVariantPtr reply(g_dbus_proxy_call_sync(
      G_DBUS_PROXY(service), "Unlock",
      g_variant_new("(@ao)", g_variant_new_objv(objects.data(), static_cast<gssize>(objects.size()))),
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable, error));
  if (!reply) return {};
  GVariant* unlocked_now = nullptr;
  const gchar* prompt = nullptr;
  g_variant_get(reply.get(), "(@ao&o)", &unlocked_now, &prompt);
  const GVariantPtr owned(unlocked_now);
  std::vector<std::string> unlocked = paths_in(unlocked_now);
  if (prompt == kNoObject) return unlocked;
  const GVariantPtr result = prompt_user(service, prompt, cancellable, error, dismiss_bound);
  if (result && g_variant_is_of_type(result.get(), G_VARIANT_TYPE("ao"))) {
    for (std::string& path : paths_in(result.get())) unlocked.push_back(std::move(path));
  }
  return unlocked;
}

std::string create_collection(::SecretService* service, const char* label, const char* alias,
                              GCancellable* cancellable, GError** error, std::chrono::milliseconds dismiss_bound) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label", g_variant_new_string(label));
  GVariantPtr reply(g_dbus_proxy_call_sync(G_DBUS_PROXY(service), "CreateCollection",
                                           g_variant_new("(a{sv}s)", &properties, alias), G_DBUS_CALL_FLAGS_NONE, -1,
                                           cancellable, error));
  if (!reply) return {};
  const gchar* created = nullptr;
  const gchar* prompt = nullptr;
  g_variant_get(reply.get(), "(&o&o)", &created, &prompt);
  if (prompt == kNoObject) return created;
  const GVariantPtr result = prompt_user(service, prompt, cancellable, error, dismiss_bound);
  if (!result || !g_variant_is_of_type(result.get(), G_VARIANT_TYPE_OBJECT_PATH)) return {};
  const char* path = g_variant_get_string(result.get(), nullptr);
  return path == kNoObject ? std::string() : std::string(path);
}

}  // namespace zuda_secret::detail
