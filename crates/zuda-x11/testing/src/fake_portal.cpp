/*
 * Answers portal calls on a bus connection separate from any the code under test holds, so
 * requests and signals really cross the bus. The constructor posts start() to the service's thread
 * and waits; after that GDBus hands calls to on_method(), which reads a setting or records a
 * dialog call, replies with a request path and has respond() send the outcome. The test's side
 * shares answers, calls and color_scheme with that thread under the lock; bus, node and
 * registrations are touched on the thread alone. The destructor posts stop() and waits before
 * letting go of the service.
 */
#include "zuda_x11/testing/fake_portal.h"

#include <gio/gio.h>

#include <deque>
#include <future>
#include <mutex>

#include "glib_thread.h"
#include "xlog/fatal.h"
#include "zuda_secret/glib_ptr.h"

namespace zuda_x11::testing {
namespace {

using zuda_secret::GCharPtr;
using zuda_secret::GObjectPtr;
using zuda_secret::GVariantPtr;

// GDBus checks incoming calls against these signatures and refuses unknown methods itself, so
// on_method() can unpack its parameters without checking their types. A signature changed here
// must change in the g_variant_get() there too.
constexpr const char* kInterfaces = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

constexpr const char* kPath = "/org/freedesktop/portal/desktop";

// Where a client waits for the response to its request.
std::string request_path(std::string_view sender, std::string_view token) {
  // The client works out the same path from its own bus name and token, so both must agree
  // exactly: sender ":1.42" with token "t1" gives ".../request/1_42/t1". Dots are replaced because
  // an object path element cannot contain them.
  std::string name(sender.substr(sender.starts_with(':') ? 1 : 0));
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return "/org/freedesktop/portal/desktop/request/" + name + "/" + std::string(token);
}

// Takes ownership of the error and does not return when there is one. That lets start() pass one
// GError variable to call after call, as GLib wants it null each time.
void check(GError* error, const char* doing) {
  if (error == nullptr) return;
  const std::string message = error->message;
  g_error_free(error);
  xlog::fatal(std::string("fake portal: ") + doing + ": " + message);
}

}  // namespace

struct FakePortal::Service {
  mutable std::mutex lock;
  std::deque<Answer> answers;                 // guarded by lock
  std::vector<Call> calls;                    // guarded by lock
  std::optional<std::uint32_t> color_scheme;  // guarded by lock
  // On the thread.
  GObjectPtr<GDBusConnection> bus;
  GDBusNodeInfo* node = nullptr;
  std::vector<guint> registrations;
  // Declared last, so it is destroyed first, while the members its work uses still exist.
  GLibThread thread{"fake portal"};

  void start();
  void stop();
  void respond(const std::string& sender, const std::string& path, const Answer& answer);
  static void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar* interface,
                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);
};

// Must run on the service's thread: GDBus delivers method calls in the main context that is the
// thread's default when the object is registered.
void FakePortal::Service::start() {
  GError* error = nullptr;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  check(error, "finding the session bus");
  bus.reset(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  check(error, "connecting to the session bus");
  node = g_dbus_node_info_new_for_xml(kInterfaces, &error);
  check(error, "reading the interfaces");
  static const GDBusInterfaceVTable vtable{&Service::on_method, nullptr, nullptr, {}};
  for (GDBusInterfaceInfo** interface = node->interfaces; *interface != nullptr; ++interface) {
    // GDBus keeps the plain pointer to this service, so stop() has to unregister the objects
    // before the service is freed.
    registrations.push_back(
        g_dbus_connection_register_object(bus.get(), kPath, *interface, &vtable, this, nullptr, &error));
    check(error, "exporting the portal");
  }
  // The name is requested only after the objects are exported, so a client that sees the name
  // owned finds the interfaces there. Flag 4 asks the bus not to queue the request when another
  // connection has the name; reply 1 means this connection is now its primary owner.
  GVariantPtr owned(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
  check(error, "owning the portal's name");
  std::uint32_t reply = 0;
  g_variant_get(owned.get(), "(u)", &reply);
  if (reply != 1) xlog::fatal("fake portal: the portal's name is taken");
}

void FakePortal::Service::stop() {
  for (const guint registration : registrations) g_dbus_connection_unregister_object(bus.get(), registration);
  // Signals are only queued when emitted; flushing sends out what is still waiting before the
  // connection is dropped.
  g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
  g_dbus_node_info_unref(node);
  bus.reset();
}

// Sends the Response to the calling client alone, not as a broadcast. The "uris" entry is left out
// when there are none, so a cancelled answer carries an empty dictionary. The emit call consumes
// the floating variants built here.
void FakePortal::Service::respond(const std::string& sender, const std::string& path, const Answer& answer) {
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (!answer.uris.empty()) {
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& uri : answer.uris) g_variant_builder_add(&uris, "s", uri.c_str());
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&uris));
  }
  g_dbus_connection_emit_signal(bus.get(), sender.c_str(), path.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(u@a{sv})", answer.response, g_variant_builder_end(&results)), nullptr);
}

void FakePortal::Service::on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar* interface,
                                    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                    gpointer data) {
  auto& service = *static_cast<Service*>(data);
  if (std::string_view(interface) == "org.freedesktop.portal.Settings") {
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    std::optional<std::uint32_t> value;
    {
      std::lock_guard guard(service.lock);
      value = service.color_scheme;
    }
    // An unset scheme gets the same error as an unknown key. A scheme of 1 is returned as
    // (<<uint32 1>>,) in GVariant text.
    if (!value || std::string_view(space) != "org.freedesktop.appearance" || std::string_view(key) != "color-scheme") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
      return;
    }
    // Read wraps the value in one variant more, as the real portal does.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(*value))));
    return;
  }

  Call call{method, {}, {}};
  const gchar* parent = nullptr;
  GVariant* options = nullptr;
  // The two strings are borrowed from the parameters, with the second argument skipped, but the
  // options come as a new reference that has to be released.
  g_variant_get(parameters, "(&s&s@a{sv})", &parent, nullptr, &options);
  GVariantPtr owned_options(options);
  call.parent_window = parent;
  GVariantIter entries;
  g_variant_iter_init(&entries, options);
  const gchar* name = nullptr;
  GVariant* value = nullptr;
  // Each step yields a borrowed name and a new reference to the value already taken out of its
  // variant. Printing without type annotations gives true for a boolean and 't1', quotes included,
  // for a string.
  while (g_variant_iter_next(&entries, "{&sv}", &name, &value)) {
    GVariantPtr owned(value);
    GCharPtr text(g_variant_print(value, FALSE));
    call.options.emplace(name, text.get());
  }
  const std::string token = call.options.contains("handle_token") ? call.options.at("handle_token") : "";
  // Response 1 stands when the script has run out.
  Answer answer{.response = 1, .uris = {}, .before_reply = false};
  {
    std::lock_guard guard(service.lock);
    // Recording the call and taking its answer under one lock keeps them paired, and the call is
    // visible in calls() before its Response goes out.
    service.calls.push_back(call);
    if (!service.answers.empty()) {
      answer = std::move(service.answers.front());
      service.answers.pop_front();
    }
  }
  // The printed form of a string is quoted.
  const std::string path = request_path(sender, token.size() >= 2 ? token.substr(1, token.size() - 2) : token);
  // A copy, because the posted work runs after this method has returned and the invocation that
  // owns the sender's name may be gone.
  const std::string to = sender;
  if (answer.before_reply) service.respond(to, path, answer);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  if (!answer.before_reply) service.thread.post([&service, to, path, answer] { service.respond(to, path, answer); });
}

FakePortal::FakePortal(std::optional<std::uint32_t> color_scheme) : service_(std::make_shared<Service>()) {
  service_->color_scheme = color_scheme;
  std::promise<void> started;
  service_->thread.post([service = service_.get(), &started] {
    service->start();
    started.set_value();
  });
  // Returning earlier would let the test call the portal before its name is owned.
  started.get_future().wait();
}

FakePortal::~FakePortal() {
  std::promise<void> stopped;
  service_->thread.post([service = service_.get(), &stopped] {
    service->stop();
    stopped.set_value();
  });
  stopped.get_future().wait();
}

void FakePortal::answer_next(Answer answer) {
  std::lock_guard guard(service_->lock);
  service_->answers.push_back(std::move(answer));
}

std::vector<FakePortal::Call> FakePortal::calls() const {
  std::lock_guard guard(service_->lock);
  return service_->calls;
}

// The value is stored before the signal is posted, so a client that reads the setting on hearing
// the signal gets the new value or a later one. Each call emits one signal with its own value,
// even if nothing changed, and may return before it is sent. A portal made without the setting has
// it from here on.
void FakePortal::set_color_scheme(std::uint32_t color_scheme) {
  {
    std::lock_guard guard(service_->lock);
    service_->color_scheme = color_scheme;
  }
  service_->thread.post([service = service_.get(), color_scheme] {
    g_dbus_connection_emit_signal(service->bus.get(), nullptr, kPath, "org.freedesktop.portal.Settings",
                                  "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                g_variant_new_uint32(color_scheme)),
                                  nullptr);
  });
}

}  // namespace zuda_x11::testing
