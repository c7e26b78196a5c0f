/*
 * Carries file dialog requests and the colour scheme setting between the program and the desktop
 * portal over D-Bus. The public methods only post a task and return; the work is done by State on
 * the portal's thread, which is why its maps and counters need no lock. A file request is
 * subscribed, called and then left in `pending` until on_response takes it out and answers its
 * channel, or until a failed call does so at once. The colour scheme follower stays subscribed
 * until close(), which the destructor posts as the last task.
 */
#include "portal.h"

#include <gio/gio.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "xlog/xlog.h"
#include "zuda_secret/glib_ptr.h"

namespace zuda_x11 {
namespace {

using zuda_secret::GErrorPtr;
using zuda_secret::GObjectPtr;
using zuda_secret::GVariantPtr;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// Longer than any portal takes to answer; the dialog itself is not timed.
constexpr int kCallTimeoutMs = 30'000;

// Takes over the error: the temporary GErrorPtr releases it when the return expression ends, so a
// caller must not touch it afterwards. It must not be null, since its message is read.
xstd::Error error_of(GError* error) { return xstd::Error(GErrorPtr(error)->message); }

// The session bus, when the environment names one.
xstd::Result<GObjectPtr<GDBusConnection>> session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool has_socket = runtime != nullptr && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
  // An empty address counts as unset. Failing here, before g_bus_get_sync, keeps GLib from trying
  // its own ways of finding or starting a bus.
  if ((address == nullptr || *address == '\0') && !has_socket) return xstd::fail("there is no session bus");
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) return std::unexpected(error_of(error).context("connecting to the session bus"));
  return bus;
}

// The object path of a request the portal makes for us: our unique bus name
// without its colon, dots as underscores, then the token.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // For example, the unique name ":1.42" and the token "zuda1" give
  // "/org/freedesktop/portal/desktop/request/1_42/zuda1". The result has to equal the portal's own
  // path character for character, as the Response subscription filters on it.
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

// A variant inside however many variants.
GVariantPtr unwrapped(GVariantPtr value) {
  while (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT)) {
    // g_variant_get_variant returns a reference of its own, taken before reset() drops the outer
    // variant, so the inner value outlives its container.
    value.reset(g_variant_get_variant(value.get()));
  }
  return value;
}

// Gives nothing for a null value or one that is not a uint32 once unwrapped, so callers pass on
// what the portal sent without checking its type first.
std::optional<std::uint32_t> color_scheme_of(GVariantPtr value) {
  value = unwrapped(std::move(value));
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(value.get());
}

// Returns a floating reference, which the g_variant_new call in choose_files absorbs through
// "@a{sv}"; it must be consumed exactly once. Only the fields belonging to the request's kind are
// read, so `multiple` has no effect on a save.
GVariant* file_chooser_options(const FileChooserRequest& request, const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  if (request.kind == FileChooserRequest::Kind::Open) {
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(request.multiple));
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(request.directory));
    if (request.accept_label) {
      g_variant_builder_add(&options, "{sv}", "accept_label", g_variant_new_string(request.accept_label->c_str()));
    }
  } else {
    if (request.current_name) {
      g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(request.current_name->c_str()));
    }
    if (request.current_folder) {
      // A byte string with its terminating NUL, as the portal wants paths.
      g_variant_builder_add(&options, "{sv}", "current_folder",
                            g_variant_new_bytestring(request.current_folder->c_str()));
    }
  }
  return g_variant_builder_end(&options);
}

FileChooserResponse response_of(GVariant* parameters) {
  FileChooserResponse response;
  GVariant* results = nullptr;
  // "@a{sv}" hands out a new reference to the dictionary, which `owned` releases on return.
  g_variant_get(parameters, "(u@a{sv})", &response.code, &results);
  GVariantPtr owned(results);
  const gchar** uris = nullptr;
  // "^a&s" allocates only the array; the strings still belong to `results`. They are therefore
  // copied into the response while `owned` is alive, and g_free releases the array alone. Without
  // a "uris" entry the list stays empty.
  if (g_variant_lookup(results, "uris", "^a&s", &uris)) {
    for (const gchar** uri = uris; *uri != nullptr; ++uri) response.uris.emplace_back(*uri);
    g_free(uris);
  }
  return response;
}

}  // namespace

// Everything here is touched on the portal's thread only.
struct DesktopPortal::State {
  // A request waiting for its Response signal.
  struct Pending {
    State* state = nullptr;
    // A reference of its own, so the subscription can be ended on the connection it was made on,
    // after choose_files has returned.
    GObjectPtr<GDBusConnection> bus;
    guint subscription = 0;
    zuda::future::OneshotSender<xstd::Result<FileChooserResponse>> sender;
  };

  // Raised before each use, so the first token is "zuda1" and no two requests of this object share
  // an object path.
  std::uint64_t tokens = 0;
  // Keyed by subscription id. The entries are held by pointer because GLib keeps the address of
  // each one as the handler's user data, so it must not move.
  std::map<guint, std::unique_ptr<Pending>> pending;
  // Subscriptions that outlive a call, on the bus they were made on.
  std::vector<std::pair<GObjectPtr<GDBusConnection>, guint>> followers;

  void choose_files(FileChooserRequest request, zuda::future::OneshotSender<xstd::Result<FileChooserResponse>> sender);
  void follow_color_scheme(std::move_only_function<void(std::uint32_t)> on_value);
  void close();

  static void on_response(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data);
};

void DesktopPortal::State::choose_files(FileChooserRequest request,
                                        zuda::future::OneshotSender<xstd::Result<FileChooserResponse>> sender) {
  auto bus = session_bus();
  if (!bus) {
    std::move(sender).send(std::unexpected(std::move(bus.error())));
    return;
  }
  const std::string token = "zuda" + std::to_string(++tokens);
  const std::string path = request_path(bus->get(), token);
  // Subscription id 0 is a placeholder, since the subscription needs this object's address before
  // it can return its id.
  auto waiting = std::make_unique<Pending>(
      Pending{this, GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus->get()))), 0, std::move(sender)});
  // Before the call: the portal may answer before the call returns.
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus->get(), kPortal, kRequest, "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &State::on_response, waiting.get(), nullptr);
  waiting->subscription = subscription;
  // The reference stays good during the blocking call below: on_response, which would erase the
  // entry, is dispatched by this same thread's context and cannot run meanwhile.
  Pending& entry = *(pending[subscription] = std::move(waiting));

  const bool open = request.kind == FileChooserRequest::Kind::Open;
  GError* error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus->get(), kPortal, kPortalPath, kFileChooser, open ? "OpenFile" : "SaveFile",
      g_variant_new("(ss@a{sv})", request.parent_window.c_str(), "", file_chooser_options(request, token)),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error));
  if (!reply) {
    // Signals wait in the context until this returns: the request is still pending.
    std::move(entry.sender).send(std::unexpected(error_of(error).context("asking the desktop portal for a file dialog")));
    // Ended before the entry is erased, because the handler's user data points at that entry.
    g_dbus_connection_signal_unsubscribe(bus->get(), subscription);
    pending.erase(subscription);
    return;
  }
  const gchar* handle = nullptr;
  // "&o" borrows the string from `reply`, which has to stay alive while `handle` is used.
  g_variant_get(reply.get(), "(&o)", &handle);
  if (path != handle) XLOG_WARN("the desktop portal answers on {} instead of {}; its response is not followed", handle, path);
}

void DesktopPortal::State::on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                       GVariant* parameters, gpointer data) {
  auto* waiting = static_cast<Pending*>(data);
  State& state = *waiting->state;
  const auto found = state.pending.find(waiting->subscription);
  if (found == state.pending.end()) return;
  // Moved out before the map entry is erased, so the bus and the sender remain usable below; the
  // Pending is destroyed when `done` goes out of scope.
  std::unique_ptr<Pending> done = std::move(found->second);
  state.pending.erase(found);
  g_dbus_connection_signal_unsubscribe(done->bus.get(), done->subscription);
  // A cancelled dialog also arrives here as a value, with its code set to 1; the error side of the
  // Result is kept for requests that could not be made.
  std::move(done->sender).send(response_of(parameters));
}

void DesktopPortal::State::follow_color_scheme(std::move_only_function<void(std::uint32_t)> on_value) {
  auto bus = session_bus();
  if (!bus) {
    XLOG_DEBUG("the appearance stays light: {}", bus.error().report());
    return;
  }
  using Follower = std::move_only_function<void(std::uint32_t)>;
  // On the heap because two parties use it: the signal handler through its user data, and the
  // first read through `deliver`. GLib owns it after release() and frees it through the destroy
  // callback once the subscription ends.
  auto follower = std::make_unique<Follower>(std::move(on_value));
  Follower& deliver = *follower;
  // Subscribed first, so a change while the value is read is not lost.
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus->get(), kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // The namespace is skipped, as the subscription already filters on it as first argument;
        // the key is not filtered there and is compared below. "@v" returns a new reference, owned
        // before the early return so that other keys do not leak it.
        g_variant_get(parameters, "(&s&s@v)", nullptr, &key, &value);
        GVariantPtr owned(value);
        if (std::string_view(key) != kColorScheme) return;
        if (const auto scheme = color_scheme_of(std::move(owned))) (*static_cast<Follower*>(data))(*scheme);
      },
      follower.release(), [](gpointer data) { std::unique_ptr<Follower>(static_cast<Follower*>(data)); });
  // Recorded before the read, so a failed read still leaves later changes followed. A change that
  // arrives during the read is delivered after it, so the callback may see the same value twice.
  followers.emplace_back(GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus->get()))), subscription);

  GError* error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), kPortal, kPortalPath, kSettings, "Read",
                                                g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error));
  if (!reply) {
    XLOG_DEBUG("the appearance stays light: {}", error_of(error).report());
    return;
  }
  // Child 0 of the "(v)" reply is itself a variant, and may hold another; color_scheme_of peels
  // them all.
  if (const auto scheme = color_scheme_of(GVariantPtr(g_variant_get_child_value(reply.get(), 0)))) deliver(*scheme);
}

void DesktopPortal::State::close() {
  // Every subscription ends before its entry is destroyed. Clearing the map then drops the unsent
  // senders, which is what ends the open requests for their receivers. Followers' callbacks are
  // not freed here but by GLib.
  for (auto& [subscription, waiting] : pending) g_dbus_connection_signal_unsubscribe(waiting->bus.get(), subscription);
  pending.clear();
  for (auto& [bus, subscription] : followers) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  followers.clear();
}

DesktopPortal::DesktopPortal() : state_(std::make_unique<State>()), thread_("desktop portal") {}

DesktopPortal::~DesktopPortal() {
  // The raw pointer in this and the other tasks relies on member order: thread_ is declared after
  // state_, so it is destroyed first, while State still exists.
  thread_.post([state = state_.get()] { state->close(); });
}

zuda::future::OneshotReceiver<xstd::Result<FileChooserResponse>> DesktopPortal::choose_files(
    FileChooserRequest request) {
  auto [sender, receiver] = zuda::future::oneshot<xstd::Result<FileChooserResponse>>();
  thread_.post([state = state_.get(), request = std::move(request), sender = std::move(sender)]() mutable {
    state->choose_files(std::move(request), std::move(sender));
  });
  // The move is needed: `receiver` is a structured binding, which a return statement does not move
  // from by itself.
  return std::move(receiver);
}

void DesktopPortal::follow_color_scheme(std::move_only_function<void(std::uint32_t)> on_value) {
  thread_.post([state = state_.get(), on_value = std::move(on_value)]() mutable {
    state->follow_color_scheme(std::move(on_value));
  });
}

}  // namespace zuda_x11
