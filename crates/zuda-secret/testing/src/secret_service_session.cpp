/*
 * Lets a test look at, change and disturb the keyring daemon of its session. Items and collections
 * go through libsecret's blocking calls, and check() stops the program on their errors. Stopping
 * or replacing the daemon itself starts from the bus, which tells who owns the service's name.
 * Prompts are taken by a Prompter with its own connection and thread, which lives as long as the
 * UnansweredPrompts or AnsweredPrompts object that holds it.
 */
#include "zuda_secret/testing/secret_service_session.h"

#include <libsecret/secret.h>

#include <signal.h>

#include <memory>
#include <string>
#include <thread>

#include "glib_handles.h"
#include "secret_exchange.h"
#include "xlog/fatal.h"
#include "zuda_secret/secret_service.h"

namespace zuda_secret::testing {
namespace {

// Ours with only the attributes given; `flags` as the code under test uses
// them for what the caller does (storing names the schema, finding does not).
SecretSchema schema_with(std::initializer_list<const char*> attributes, SecretSchemaFlags flags) {
  // Zeroed first, so a null name follows the last attribute set below, which is where libsecret
  // stops reading the list.
  SecretSchema schema{};
  schema.name = SecretService::kSchemaName.data();  // a literal: NUL-terminated
  schema.flags = flags;
  int index = 0;
  for (const char* name : attributes) schema.attributes[index++] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

// Takes ownership of `error`. It returns only when there was none, so a caller's variable is still
// null afterwards and can be passed to the next GLib call, which requires that.
void check(GError* error, std::string_view doing) {
  if (!error) return;
  GErrorPtr owned(error);
  xlog::fatal(std::string(doing) + ": " + owned->message);
}

// The leading :: picks libsecret's type; without it the name would mean the SecretService class of
// zuda_secret. The session opened here is what secrets are transferred through.
GObjectPtr<::SecretService> service() {
  GError* error = nullptr;
  GObjectPtr<::SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
  check(error, "reaching the Secret Service");
  return service;
}

GObjectPtr<GDBusConnection> session_bus() {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  check(error, "reaching the session bus");
  return bus;
}

GObjectPtr<SecretCollection> default_collection(::SecretService* reached) {
  GError* error = nullptr;
  GObjectPtr<SecretCollection> collection(
      secret_collection_for_alias_sync(reached, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  check(error, "finding the default collection");
  // An alias that points to no collection gives null without an error, so check() alone would let
  // it pass.
  if (!collection) xlog::fatal("the session has no default collection");
  return collection;
}

// The unique name of the daemon that serves the Secret Service now.
std::string service_owner(GDBusConnection* bus) {
  GError* error = nullptr;
  GVariantPtr owner(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      &error));
  check(error, "asking who serves the Secret Service");
  // Borrowed from `owner`, and copied into the returned string before `owner` is released.
  const gchar* name = nullptr;
  g_variant_get(owner.get(), "(&s)", &name);
  return name;
}

// Waits until a daemon other than `old_owner` serves the Secret Service.
void wait_for_new_owner(GDBusConnection* bus, const std::string& old_owner) {
  struct Watch {
    const std::string& old_owner;
    bool taken_over = false;
  } watch{old_owner};
  GMainContext* context = g_main_context_new();
  // The watcher reports to the context that is the thread's default when it is created, so this
  // comes first. The callback then runs only inside the iterations below.
  g_main_context_push_thread_default(context);
  const guint watcher = g_bus_watch_name_on_connection(
      bus, "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        auto& watch = *static_cast<Watch*>(data);
        // The watcher also reports the owner it finds at the start, so a takeover that is already
        // complete counts. With an old owner of ":1.5", a report of ":1.5" keeps the wait going
        // and ":1.9" ends it.
        watch.taken_over = watch.old_owner != owner;
      },
      nullptr, &watch, nullptr);
  const gint64 deadline = g_get_monotonic_time() + 20 * G_TIME_SPAN_SECOND;
  // The iteration below blocks until something happens. This timer wakes it on a quiet bus, so
  // that the loop gets to compare the time with `deadline`; its callback has nothing else to do.
  GSource* bound = g_timeout_source_new_seconds(20);
  g_source_set_callback(bound, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(bound, context);
  while (!watch.taken_over && g_get_monotonic_time() < deadline) g_main_context_iteration(context, TRUE);
  g_source_destroy(bound);
  g_source_unref(bound);
  // The watcher holds a pointer to `watch` on this stack, so it has to go before the function
  // returns.
  g_bus_unwatch_name(watcher);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (!watch.taken_over) xlog::fatal("no new keyring daemon took the Secret Service over");
}

// The prompter's side of the keyring daemon's system prompts.
constexpr const char* kPrompterXml = R"(<node>
  <interface name="org.gnome.keyring.internal.Prompter">
    <method name="BeginPrompting"><arg name="callback" type="o" direction="in"/></method>
    <method name="PerformPrompt">
      <arg name="callback" type="o" direction="in"/>
      <arg name="type" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="in"/>
      <arg name="exchange" type="s" direction="in"/>
    </method>
    <method name="StopPrompting"><arg name="callback" type="o" direction="in"/></method>
  </interface>
</node>)";

}  // namespace

namespace detail {

// The keyring daemon's system prompter, on a connection and thread of its
// own: the test's thread blocks in the code under test while the daemon talks
// to the prompter. The daemon opens a prompt with BeginPrompting, which the
// prompter answers ready, and asks with PerformPrompt (carrying its half of
// the secret exchange); each is answered by a call to the callback object it
// named, PromptReady, the second carrying the reply and the typed secret.
// StopPrompting ends the prompt.
class Prompter {
 public:
  enum class Answers : bool { Never, AtOnce };

  // Sets everything up on the caller's thread and starts the prompter's thread last. The object is
  // registered before the name is requested, so whoever finds the name finds the object behind it.
  explicit Prompter(Answers answers) : answers_(answers) {
    GError* error = nullptr;
    node_ = g_dbus_node_info_new_for_xml(kPrompterXml, &error);
    check(error, "reading the prompter's interface");
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    check(error, "finding the session bus");
    // Calls to the object registered below are delivered to the context that is the default at
    // that moment. This makes on_call run on the prompter's thread and not on the test's, which
    // may be blocked.
    g_main_context_push_thread_default(context_);
    // A private connection, not the shared one of g_bus_get_sync, so the destructor can close it
    // without cutting off other users in the process.
    bus_.reset(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    check(error, "connecting the prompter to the session bus");
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_.get(), "/org/gnome/keyring/Prompter", node_->interfaces[0],
                                                &vtable, this, nullptr, &error);
    check(error, "offering the prompter");
    GVariantPtr owned(g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.keyring.SystemPrompter", 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    check(error, "naming the prompter");
    guint32 reply = 0;
    g_variant_get(owned.get(), "(u)", &reply);
    // With queueing declined, any other reply means that the name belongs to someone else, and the
    // daemon's prompts would go there.
    if (reply != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) xlog::fatal("another prompter serves the session");
    g_main_context_pop_thread_default(context_);
    // Calls that arrived since the registration have waited in context_ and are handled once the
    // loop runs.
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }

  // The thread is joined before anything on_call uses is released. Closing the connection also
  // gives up the prompter's name, so a later Prompter can take it.
  ~Prompter() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_dbus_connection_unregister_object(bus_.get(), object_);
    g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
    // Reset by hand, as the member's own destructor would run only after the context is released
    // below.
    bus_.reset();
    g_dbus_node_info_unref(node_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  Prompter(const Prompter&) = delete;
  Prompter& operator=(const Prompter&) = delete;

 private:
  static constexpr const char* kCallbackInterface = "org.gnome.keyring.internal.Prompter.Callback";

  // On the prompter's thread. Every call is taken at once; an answer, if
  // any, follows as a call of our own.
  static void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& self = *static_cast<Prompter*>(data);
    // Completes the daemon's call whatever the prompter does next. For Never nothing more follows:
    // the daemon has its call accepted but gets no PromptReady, so the prompt stays open.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (self.answers_ == Answers::Never) return;
    const std::string_view called(method);
    const gchar* callback = nullptr;
    // The callback's path is the first argument of all three methods, so it can be read before
    // telling them apart.
    g_variant_get_child(parameters, 0, "&o", &callback);
    if (called == "BeginPrompting") {
      // Each prompt gets its own exchange and so its own key; repeated PerformPrompt calls within
      // one prompt share it.
      self.exchange_ = std::make_unique<SecretExchange>();
      // Sent without waiting for a reply, since waiting here would hold up the loop that serves
      // the daemon's further calls.
      g_dbus_connection_call(bus, sender, callback, kCallbackInterface, "PromptReady",
                             g_variant_new("(s@a{sv}s)", "", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0),
                                           ""),
                             nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    } else if (called == "PerformPrompt") {
      const gchar* request = nullptr;
      g_variant_get_child(parameters, 3, "&s", &request);
      // Needs the exchange_ made by BeginPrompting, so that call has to come before this one.
      const std::string exchange = self.exchange_->answer(request, AnsweredPrompts::kPromptPassword);
      g_dbus_connection_call(bus, sender, callback, kCallbackInterface, "PromptReady",
                             g_variant_new("(s@a{sv}s)", "yes", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0),
                                           exchange.c_str()),
                             nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
  }

  const Answers answers_;
  std::unique_ptr<SecretExchange> exchange_;  // the prompter's thread's
  GMainContext* context_ = g_main_context_new();
  // Built from context_, which therefore has to be declared above it.
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  GObjectPtr<GDBusConnection> bus_;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  std::thread thread_;
};

}  // namespace detail

// The constructors and destructors of both prompt classes are defined here because Prompter is
// complete only in this file.
UnansweredPrompts::UnansweredPrompts() : prompter_(std::make_unique<detail::Prompter>(detail::Prompter::Answers::Never)) {}
UnansweredPrompts::~UnansweredPrompts() = default;

AnsweredPrompts::AnsweredPrompts() : prompter_(std::make_unique<detail::Prompter>(detail::Prompter::Answers::AtOnce)) {}
AnsweredPrompts::~AnsweredPrompts() = default;

// Both questions, who owns the name and which process that is, are answered by the bus itself. The
// keyring daemon is stopped only after the process ID is known.
SilentService::SilentService() {
  const GObjectPtr<GDBusConnection> bus = session_bus();
  GError* error = nullptr;
  GVariantPtr pid(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
      g_variant_new("(s)", service_owner(bus.get()).c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, &error));
  check(error, "asking for the keyring daemon's process");
  guint32 daemon = 0;
  g_variant_get(pid.get(), "(u)", &daemon);
  daemon_ = static_cast<int>(daemon);
  if (::kill(daemon_, SIGSTOP) != 0) xlog::fatal("could not stop the keyring daemon");
}

// The daemon goes on where it was stopped and can then read the calls that reached its socket
// meanwhile.
SilentService::~SilentService() { ::kill(daemon_, SIGCONT); }

void use_secret_service(zuda::testing::TestPlatform& platform, SecretServiceBounds bounds) {
  // Here SecretService is the class under test, not libsecret's type of the same name.
  platform.set_credential_backend(std::make_unique<SecretService>(bounds));
}

std::vector<StoredItem> items_of(std::string_view server) {
  // Leaves the schema's name out of the match, so items that other programs stored for this server
  // are found too.
  const SecretSchema schema = schema_with({"server"}, SECRET_SCHEMA_DONT_MATCH_NAME);
  const std::string text(server);
  HashTablePtr query(secret_attributes_build(&schema, "server", text.c_str(), nullptr));
  const auto search = [&](GError** error) {
    // Without SECRET_SEARCH_ALL only one match would come back. Unlocking and loading secrets are
    // not asked for, so locked items are listed as they are, without a prompt.
    return secret_service_search_sync(service().get(), &schema, query.get(), SECRET_SEARCH_ALL, nullptr, error);
  };
  GError* error = nullptr;
  GList* found = search(&error);
  // The search loads each item it finds; one that the code under test deletes
  // in between is gone by then, and the daemon answers "No such secret item"
  // as an unknown method. The next search no longer finds it.
  for (int retry = 0; retry < 5 && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD); ++retry) {
    // Cleared because GLib wants a null error on entry. Counting the search above, at most six
    // run; if the last one fails as well, check() reports it.
    g_clear_error(&error);
    found = search(&error);
  }
  check(error, "searching the Secret Service");
  std::vector<StoredItem> items;
  for (const auto& item : take_items(found)) {
    StoredItem stored;
    std::unique_ptr<gchar, decltype(&g_free)> label(secret_item_get_label(item.get()), &g_free);
    if (label) stored.label = label.get();
    HashTablePtr attributes(secret_item_get_attributes(item.get()));
    GHashTableIter at;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&at, attributes.get());
    while (g_hash_table_iter_next(&at, &name, &value)) {
      // Copies both strings, which belong to the hash table and go with it.
      stored.attributes.emplace(static_cast<const char*>(name), static_cast<const char*>(value));
    }
    items.push_back(std::move(stored));
  }
  return items;
}

void store_without_account(std::string_view server, std::string_view secret) {
  // Unlike the search in items_of, this stores the schema's name with the item, which marks it as
  // one of ours.
  const SecretSchema schema = schema_with({"server"}, SECRET_SCHEMA_NONE);
  const std::string text(server);
  HashTablePtr attributes(secret_attributes_build(&schema, "server", text.c_str(), nullptr));
  // The length is passed because a string_view need not end in a NUL.
  SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;
  secret_service_store_sync(service().get(), &schema, attributes.get(), SECRET_COLLECTION_DEFAULT, text.c_str(),
                            value.get(), nullptr, &error);
  check(error, "storing an item without account");
}

void lock_default_collection() {
  const auto reached = service();
  const auto collection = default_collection(reached.get());
  GError* error = nullptr;
  // The list only borrows the collection, so g_list_free releases the list alone and the handle
  // above still owns the object. It is freed before check(), which may not return.
  GList* objects = g_list_append(nullptr, collection.get());
  secret_service_lock_sync(reached.get(), objects, nullptr, nullptr, &error);
  g_list_free(objects);
  check(error, "locking the default collection");
}

void delete_default_collection() {
  const auto reached = service();
  GError* error = nullptr;
  secret_collection_delete_sync(default_collection(reached.get()).get(), nullptr, &error);
  check(error, "deleting the default collection");
  // Looked up directly, as default_collection() would stop the program on finding none, which is
  // the outcome wanted here.
  GObjectPtr<SecretCollection> left(
      secret_collection_for_alias_sync(reached.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  check(error, "finding the default collection");
  if (left) xlog::fatal("another collection became the default one");
}

void restart_keyring_locked() {
  const GObjectPtr<GDBusConnection> bus = session_bus();
  // Read before the restart: afterwards it could already be the new daemon's name, and the wait
  // below would see no change until it ran out of time.
  const std::string before = service_owner(bus.get());
  const gchar* argv[] = {"gnome-keyring-daemon", "--replace", "--components=secrets", nullptr};
  GError* error = nullptr;
  gint status = 0;
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
               static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
               nullptr, nullptr, nullptr, nullptr, &status, &error);
  check(error, "starting the keyring daemon again");
  // The first check covers a command that could not be run; this one turns a failing exit status
  // into an error.
  if (!g_spawn_check_wait_status(status, &error)) check(error, "starting the keyring daemon again");
  // The command's exit does not tell whether the new daemon holds the name yet, so the bus is
  // watched for that.
  wait_for_new_owner(bus.get(), before);
  // The connection this process made went with the old daemon.
  secret_service_disconnect();
}

}  // namespace zuda_secret::testing
